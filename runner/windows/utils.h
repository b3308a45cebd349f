#pragma once

#include <string>
#include <vector>

namespace vesk::runner {

// Gives the process a console of its own for standard output and standard error.
void createAndAttachConsole();

// The process's command-line arguments without the program's path, as UTF-8.
std::vector<std::string> getCommandLineArguments();

// UTF-8 of a terminated UTF-16 text; empty for none and for text that cannot be converted.
std::string utf8FromUtf16(const wchar_t* text);

}  // namespace vesk::runner
