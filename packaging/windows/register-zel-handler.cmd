@echo off
rem Makes Kesta.exe the handler of zel: URLs for the current user.
rem
rem   register-zel-handler.cmd [PATH\Kesta.exe] [ROOT]
rem
rem PATH\Kesta.exe  the program to register; by default the Kesta.exe beside
rem                 this script.
rem ROOT            the registry key that holds the URL classes; by default
rem                 HKCU\Software\Classes (this user only, no administrator
rem                 rights needed). Wine 8 reads URL handlers only from
rem                 HKEY_CLASSES_ROOT: give HKCR there.
rem
rem The command is "PATH\Kesta.exe" %1 with %1 unquoted: Kesta forwards its
rem argument text as it stands, so a quoted URL would arrive with its quotes.
setlocal
set "KESTA=%~1"
if "%KESTA%"=="" set "KESTA=%~dp0Kesta.exe"
set "ROOT=%~2"
if "%ROOT%"=="" set "ROOT=HKCU\Software\Classes"
if not exist "%KESTA%" (
  echo No program at %KESTA% 1>&2
  exit /b 1
)
reg add "%ROOT%\zel" /ve /d "URL:zel" /f >nul
if errorlevel 1 goto failed
reg add "%ROOT%\zel" /v "URL Protocol" /d "" /f >nul
if errorlevel 1 goto failed
reg add "%ROOT%\zel\shell\open\command" /ve /d "\"%KESTA%\" %%1" /f >nul
if errorlevel 1 goto failed
echo zel: URLs now open with %KESTA%
exit /b 0

:failed
echo Could not register the zel: URL handler under %ROOT% 1>&2
exit /b 1
