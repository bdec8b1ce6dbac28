#pragma once

// Renames from to to only while nothing has that name: 0, or the errno (EEXIST when taken).
// Where the file system refuses the no-replace flag, a file moves by hard link and unlink
// (a link cannot replace either); only a folder is then checked first and renamed.
int renameNoReplace(const char* from, const char* to);
