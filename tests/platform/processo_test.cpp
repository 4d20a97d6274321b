/*
 * Checks that a program is started detached, with its arguments untouched, and that a failed start
 * raises an error with program and cause.
 */
#include "platform/processo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/test_support.h"

namespace pdv {
namespace {

TEST(Processo, ArgumentsReachTheProgramAsGivenWithoutAShell) {
    test::TempDir dir;
    // The blank and the semicolon would split this name if a shell ever read it.
    const std::string programa = dir.str() + "/um programa;echo x.sh";
    // The script writes to args.tmp and then renames it, so the wait below can't see a
    // half-written args.txt.
    std::ofstream(programa) << "#!/bin/sh\n"
                               "d=$(dirname \"$0\")\n"
                               "printf '[%s]\\n' \"$@\" > \"$d/args.tmp\"\n"
                               "mv \"$d/args.tmp\" \"$d/args.txt\"\n";
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    const pid_t pid = IniciarProgramaDesacoplado({programa, "/A", "a b; rm -rf x", "$(id)"});
    EXPECT_GT(pid, 0);
    const auto registro = dir.path() / "args.txt";
    // Waits at most 200 times 25 ms, 5 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(registro); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(test::ReadFile(registro), "[/A]\n[a b; rm -rf x]\n[$(id)]\n");
    // The child is reaped in the background: it does not linger as a zombie.
    bool existe = true;
    // A zombie keeps its /proc entry until its parent waits for it.
    for (int i = 0; i < 200 && existe; ++i) {
        existe = std::filesystem::exists("/proc/" + std::to_string(pid));
        if (existe) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_FALSE(existe);
}

TEST(Processo, FailureNamesTheProgramAndTheCause) {
    try {
        IniciarProgramaDesacoplado({"/nao/existe/gp.exe"});
        FAIL();
    } catch (const EProcessoErro& e) {
        EXPECT_STREQ(e.what(),
                     "Não foi possível iniciar o programa \"/nao/existe/gp.exe\": No such file or directory");
    }
    // An empty list names no program to start.
    EXPECT_THROW(IniciarProgramaDesacoplado({}), EProcessoErro);
}

}  // namespace
}  // namespace pdv
