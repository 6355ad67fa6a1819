#pragma once
// D-Bus and the Mesa driver keep allocations for the life of the process, some from the
// driver's worker threads and its generated code, which the leak checker cannot attribute
// to any library. In sanitizer builds, the leak check at exit is therefore skipped in a
// process that started SDL video (NoteSystemLibrariesStarted); every headless process
// keeps it.
namespace ts {
void NoteSystemLibrariesStarted();
}  // namespace ts
