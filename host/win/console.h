#pragma once

// yarlo is a GUI program, so Windows gives it no console of its own and its standard streams
// lead nowhere. Plain Win32 (scripts/check-windows tests it without the toolkit).

namespace yarlo::win {

enum class ConsoleSource {
    None, // no console: output goes where the starter pointed it, or nowhere
    Parent, // the console of the process that started us (a command prompt)
    Allocated, // a new console, opened because a debugger watches a program that had none
};

// Connects standard output and standard error to a console: the parent's when there is one,
// else a new one under a debugger. A stream the starter already redirected (a file, a pipe)
// keeps pointing there. Must run before anything writes to either stream, and before the
// toolkit first asks whether a console is attached (it remembers the answer).
ConsoleSource attachConsole();

} // namespace yarlo::win
