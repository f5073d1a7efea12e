#pragma once
// Where the system's own files are, found from where its code was loaded:
// the program (bin/q7faalert) or the in-process library
// (lib/q7faalert/libq7faalert.so). No path of the build or source tree is
// compiled in, so an installed tree works wherever it was put.
//
//   <prefix>/bin/q7faalert
//   <prefix>/lib/q7faalert/         the delivery libraries, libq7faalert.so
//   <prefix>/share/q7faalert/resources/
//
// In the build tree everything is built into one folder; the delivery
// libraries are found beside the code, and the catalogs through the marker
// file that the build writes there (kResourcesMarker), which names the
// source tree's resources/ folder.
#include <string>

namespace q7 {

inline constexpr const char* kResourcesMarker = "q7faalert-resources.path";

// The folder of the file (program or shared library) that holds this code,
// with symbolic links resolved and without a trailing slash.
std::string CodeDirectory();

// The installed prefix is the folder above bin/ for the program, the one
// above lib/q7faalert/ for libq7faalert.so.
//
// The delivery library `fileName`: beside the code when it is there (the
// build tree, or lib/q7faalert/ for libq7faalert.so), else in
// <prefix>/lib/q7faalert/. The latter is returned even when it does not
// exist, so that loading it names where it was expected.
std::string DeliveryLibraryPath(const std::string& fileName);

// The shipped catalogs: <prefix>/share/q7faalert/resources when it is a folder,
// else the folder named by the marker file beside the code, else (missing)
// the installed place, so that the error names it.
std::string ShippedResourcesDirectory();

// The shipped schema file `relative` ("system.sql", "sqlserver/system.sql"),
// for messages that tell a site to run it: in
// <prefix>/share/q7faalert/schema/ when that is a folder, else in the schema/
// folder beside the catalogs that the marker names (the source tree), else
// (missing) the installed place.
std::string ShippedSchemaFile(const std::string& relative);

// The same rules from a given code folder, for tests.
std::string DeliveryLibraryPathFrom(const std::string& codeDirectory, const std::string& fileName);
std::string ShippedResourcesDirectoryFrom(const std::string& codeDirectory);
std::string ShippedSchemaFileFrom(const std::string& codeDirectory, const std::string& relative);

}  // namespace q7
