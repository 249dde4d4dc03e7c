// Process running for the tool tests: fork, redirect, exec, wait.
#include "tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarvo::test {
namespace {

// A temporary file, removed on scope exit.
struct ScratchFile {
  // mkstemp replaces the X characters in place, so the path is copied only afterwards. If it
  // fails, the exception leaves no file behind and the destructor does not run.
  ScratchFile() {
    std::string tmpl = "/tmp/tarvo-cli-XXXXXX";
    fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path = tmpl;
  }
  ~ScratchFile() {
    close(fd);
    unlink(path.c_str());
  }
  // The child writes through a duplicate of this descriptor and shares its position, so reading
  // must first go back to the start. A read error ends the text just as the end of the file does.
  std::string contents() const {
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }
  std::string path;
  int fd = -1;
};

// The pointers borrow from program and args, so both must outlive the result. The exec functions
// need the null at the end.
std::vector<char *> argvOf(const std::string &program, const std::vector<std::string> &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A signal interrupting the wait only restarts it. Death by signal is reported as 128 plus its
// number, so signal 11 gives 139.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input) {
  // With files instead of pipes the child cannot block on a full buffer, so the parent can wait
  // first and read afterwards.
  ScratchFile in, out, err;
  if (write(in.fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the input file");
  }
  // The child shares this position and would otherwise see the end of its input at once.
  lseek(in.fd, 0, SEEK_SET);
  std::vector<char *> argv = argvOf(program, args);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in.fd, 0);
    dup2(out.fd, 1);
    dup2(err.fd, 2);
    execvp(argv[0], argv.data());
    // Reached only when exec fails. _exit skips the exit handlers and buffered output inherited
    // from the parent.
    _exit(127);
  }
  ProcessResult r;
  r.exitCode = waitFor(pid);
  r.out = out.contents();
  r.err = err.contents();
  return r;
}

ProcessResult runTarvo(const std::vector<std::string> &args) {
  return runProcess(TARVO_TOOL, args);
}

ProcessResult runTarvoOnTerminal(const std::vector<std::string> &args) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slaveName = ptsname(master);
  ScratchFile out;
  const std::string tool = TARVO_TOOL;
  std::vector<char *> argv = argvOf(tool, args);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(126);
    // Only standard error goes to the terminal; standard output goes to a file, and standard input
    // is inherited.
    dup2(out.fd, 1);
    dup2(slave, 2);
    close(master);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Read while the tool runs so a long progress output cannot fill the terminal's buffer.
  std::string seen;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      seen.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the tool has closed its side
  }
  ProcessResult r;
  // Waiting comes after the reading loop, since a tool blocked on a full terminal would never
  // exit.
  r.exitCode = waitFor(pid);
  close(master);
  r.out = out.contents();
  r.err = seen;
  return r;
}

std::string jsonQuery(const std::string &json, const std::string &expr) {
  // The expression is pasted in unescaped and must be valid Python. A string comes back bare and
  // anything else as JSON, so True becomes "true".
  const std::string script =
      "import json, sys\n"
      "d = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
      "v = " +
      expr +
      "\n"
      "sys.stdout.buffer.write((v if isinstance(v, str) else json.dumps(v))"
      ".encode('utf-8', 'surrogateescape'))\n";
  // The system's python3 (from the setup script's packages) when there is one: it starts
  // faster than a version manager's shim found first on PATH.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  const ProcessResult r = runProcess(python, {"-c", script}, json);
  EXPECT_EQ(r.exitCode, 0) << "python3 could not read the document:\n" << r.err << "\n" << json;
  return r.out;
}

}  // namespace tarvo::test
