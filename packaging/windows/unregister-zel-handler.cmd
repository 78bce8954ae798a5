@echo off
rem Removes the zel: URL handler that register-zel-handler.cmd made.
rem
rem   unregister-zel-handler.cmd [ROOT]      (ROOT as for registering)
setlocal
set "ROOT=%~1"
if "%ROOT%"=="" set "ROOT=HKCU\Software\Classes"
reg delete "%ROOT%\zel" /f >nul 2>&1
echo zel: URLs no longer open with Kesta (under %ROOT%)
exit /b 0
