// The error state of the design database access layer: the last error code
// and the texts of the file and the item concerned.
#pragma once

#include <string>

namespace ddb {

enum class DdbError : int {
    None = 0,
    OutOfMemory = 1,
    CannotCreate = 2,  // a file could not be created, or no spool file name was found
    Io = 3,            // read, write, seek or close failed
    TooManyFiles = 4,  // 20 files are open already
    NotADatabase = 5,  // the identification differs
    Inconsistent = 6,  // wrong block kind, bad link, flags set, element header not matching
    BadArgument = 7,   // or a call in the wrong state
    WrongItemKind = 8, // an item of another kind stands next in an element
    NoItemKinds = 9,   // item kinds cannot be told in an element of version 0
    TooDeep = 10,      // groups nested deeper than 16, or an element too long
    BadVersion = 11,   // an element's version is outside 1 to 12
    NoEntry = 128,     // no entry of that class and name
    EntryExists = 129, // an entry of that class and name exists already
    CannotOpen = 130,  // the file could not be opened, or is empty
    EndOfData = 131,   // no more bytes in the record or element being read
};

// Nothing resets the state on success: it keeps the last failure.
struct DdbErrorState {
    DdbError code = DdbError::None;
    std::string file_text;
    std::string item_text;
};

} // namespace ddb
