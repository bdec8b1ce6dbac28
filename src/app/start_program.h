#pragma once

#include <string>
#include <vector>

// Starts program with args in folder, detached: it is nobody's child here (no zombie, and it
// lives on when this program ends) and no shell stands between. Arguments go to the kernel as
// the bytes they are, which a start through QString could not promise for a name that is not
// UTF-8. program is looked up in PATH unless it holds a "/". Empty on success, otherwise the
// reason the start failed (a program that is not there, one that may not be run).
std::string startDetachedProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& folder);
