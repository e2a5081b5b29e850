#pragma once
// The serving loop of the kill tests' child programs: set up once, then for each line of standard input
// (arguments separated by tabs) fork, and run the job in the forked process, which writes "r" and its process
// id on a line before it starts; the server then writes "e" and the job's exit status (or minus the signal
// that ended it) on a line. Starting each job from a process already set up keeps a kill test's hundreds of
// jobs cheap; a job that is killed takes nothing of the server with it.
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

inline int ServeForked(const std::function<int(const QStringList&)>& job) {
  char line[8192];
  while (std::fgets(line, sizeof line, stdin)) {
    QString text = QString::fromLocal8Bit(line);
    if (text.endsWith('\n')) text.chop(1);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      std::printf("r%d\n", int(getpid()));
      std::fflush(stdout);
      const int rc = job(text.split('\t'));
      std::fflush(stdout);
      _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("e%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    std::fflush(stdout);
  }
  return 0;
}
