// Runs the tarvo tool (or another program) as a separate process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace tarvo::test {

struct ProcessResult {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended the process
  std::string out;    // standard output
  std::string err;    // standard error (or what the terminal received)
};

// Runs `program` (looked up on PATH when it has no '/') with `args`, feeding `input` on
// standard input; standard output and standard error are files, not terminals.
ProcessResult runProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = {});

// Runs the tarvo tool built with this test.
ProcessResult runTarvo(const std::vector<std::string> &args);

// Runs the tool with standard error on a pseudo-terminal, as a person at a terminal sees it.
ProcessResult runTarvoOnTerminal(const std::vector<std::string> &args);

// Parses `json` with Python's json module and prints the value of the Python expression `expr`
// over it (the document is `d`), e.g. "d['presets'][0]['name']". Fails the test when python3
// reports an error (the document is not valid JSON or the expression does not apply).
std::string jsonQuery(const std::string &json, const std::string &expr);

}  // namespace tarvo::test
