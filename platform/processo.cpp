/*
 * Starts a program with posix_spawn in a new session and leaves a detached thread to wait for it.
 * The caller gets the pid at once and must not wait on it itself, since Reaver collects the exit
 * status.
 */
#include "platform/processo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace pdv {

namespace {

// A signal can interrupt waitpid before the child ends, so EINTR means waiting again.
void Reaver(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

pid_t IniciarProgramaDesacoplado(const std::vector<std::string>& argumentos) {
    if (argumentos.empty() || argumentos.front().empty())
        throw EProcessoErro("Programa a iniciar não definido");
    const std::string& programa = argumentos.front();

    // The pointers go into argumentos, which outlives the spawn call; the list must end in null.
    std::vector<char*> argv;
    argv.reserve(argumentos.size() + 1);
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Signals blocked or ignored by the caller (a GUI toolkit's, a test
    // runner's) must not reach the program.
    sigset_t vazio, padrao;
    sigemptyset(&vazio);
    sigfillset(&padrao);
    sigdelset(&padrao, SIGKILL);
    sigdelset(&padrao, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &vazio);
    posix_spawnattr_setsigdefault(&attr, &padrao);
    // The mask and the default set take effect only with their flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, programa.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error code instead of setting errno.
    if (rc != 0)
        throw EProcessoErro("Não foi possível iniciar o programa \"" + programa + "\": " + std::strerror(rc));

    std::thread(Reaver, pid).detach();
    return pid;
}

}  // namespace pdv
