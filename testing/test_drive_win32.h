// For the Windows tests: whether this process's drive C was made for them.
//
// On Windows TempPrefix is the real drive C, and what appears at the top of it
// while a TempPrefix lives is removed when it goes. That is harmless in a
// throw-away Wine prefix and dangerous on anybody's own computer, so the
// Windows TempPrefix first asks DriveMadeForTests and, when the answer is no,
// refuses (throws) before it creates or removes anything.
//
// The proof that a drive is the tests' own takes two things:
//  - a marker file at the top of the drive, C:\zel-test-drive, holding exactly
//    kTestDriveMark. tests/wine/run-in-private-prefix.sh (CTest's emulator for
//    the cross build) writes it into the private copy of the Wine prefix it
//    makes for each test program, and the copy goes away with the run. The
//    proof sits on the drive itself rather than in an environment variable,
//    which could leak into the shell of a real machine and vouch for a drive
//    it never saw; the exact text keeps a file of the same name made for
//    another purpose from counting.
//  - the process runs under Wine (ntdll exports wine_get_version). So even a
//    drive that somehow got the marker (a prefix's drive_c copied onto a real
//    disk) is refused on real Windows. The tests are meant to run under Wine
//    only (scripts/wine-tests.sh); a Windows machine, even a throw-away one,
//    is not a place for them.
#ifndef ZEL_TESTING_TEST_DRIVE_WIN32_H_
#define ZEL_TESTING_TEST_DRIVE_WIN32_H_

#include <filesystem>
#include <string>

namespace zel {

// The marker's name at the top of the drive, and its exact contents.
extern const wchar_t kTestDriveMarkName[];
extern const char kTestDriveMark[];

// What the refusal says.
extern const char kTestDriveRefusal[];

// True when ntdll is Wine's.
bool RunsUnderWine();

// The decision: true only when `drive_root` ("C:\") holds the marker with
// exactly kTestDriveMark and `under_wine` holds.
bool DriveMadeForTests(const std::filesystem::path& drive_root, bool under_wine);

// Throws std::runtime_error with kTestDriveRefusal unless
// DriveMadeForTests(drive_root, under_wine).
void RefuseUnlessMadeForTests(const std::filesystem::path& drive_root, bool under_wine);

}  // namespace zel

#endif  // ZEL_TESTING_TEST_DRIVE_WIN32_H_
