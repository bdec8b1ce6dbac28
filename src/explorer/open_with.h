#pragma once

#include <string>
#include <string_view>
#include <vector>

// "Open with": a settings line holds a command template such as `gimp %f` or
// `code --goto "%f"`, and a key starts that program on the selected entry. The template is
// split into words here, as a shell user would expect of its quotes, but nothing is run
// through a shell and nothing is expanded: $(...), `...`, ~, * and $VAR stay as written. The
// entry's path is put into the words after the split, so a name with spaces, quotes or
// $(...) in it stays one argument whatever it holds.
//
// The placeholders, anywhere in a word, quoted or not:
//   %f  the entry's path      %d  the folder it is in      %n  its name
//   %u  its file:// address (percent-encoded from the bytes)          %%  a "%"
// A template without any of %f, %d, %n and %u gets the path as its last argument. A word that
// is nothing but a placeholder and whose value begins with "-" gets "./" before it, so a name
// like "-rf" reaches the program as a file, never as an option (%n is read in the entry's
// folder, where the program starts).
//
// A template may still hand its own script to a shell: `sh -c 'convert %f out.png'` (sh,
// bash, dash, zsh, ksh and their kin, and fish, told by the last part of the word, also when
// started through env or a terminal's -e). There each placeholder goes into the script
// single-quoted, a "'" as '\'', closing and reopening the script's own quotes around it, so
// the shell reads the name as text and never as code. Where no quoting is sure to hold
// (inside ${...}, $((...)), `...`, $'...' or a comment, or after a here-document) the
// template is refused.

// The settings key of template n (1 to 4).
std::string openWithKey(int n);

struct OpenWithCommand {
    std::string program;
    std::vector<std::string> args;  // without the program itself
    std::string folder;             // where the program starts: the entry's folder
    std::string error;              // why there is nothing to start; empty when there is
};

// The words of a template, quotes and backslashes taken away, the placeholders still in them.
// Outside quotes blanks separate words and a backslash keeps the next byte; '...' keeps
// everything; "..." keeps everything but \", \\, \$ and \` (the byte after the backslash).
// error names an unclosed quote or a backslash at the end; the words are then empty.
std::vector<std::string> splitTemplate(std::string_view tmpl, std::string& error);

// The program and arguments template gives for the entry at path.
OpenWithCommand openWithCommand(std::string_view tmpl, const std::string& path);
