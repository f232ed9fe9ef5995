#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The command-line program, started with `words`, its standard output and
// error going to files and its input from /dev/null.
class CommandProcess {
public:
    CommandProcess(const std::vector<std::string>& words, const std::string& outPath, const std::string& errPath)
        : CommandProcess({VSK_COMMAND}, words, outPath, errPath)
    {
    }
    // `program` is the program and its first words (a program that runs
    // the command, such as setpriv); `environment` is added to this one's.
    CommandProcess(const std::vector<std::string>& program, const std::vector<std::string>& words,
                   const std::string& outPath, const std::string& errPath,
                   const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        std::vector<std::string> argv = program;
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const auto named = [&](const auto& added) { return text.substr(0, text.find('=')) == added.first; };
            if (std::none_of(environment.begin(), environment.end(), named))
                env.emplace_back(text);
        }
        for (const auto& [name, value] : environment)
            env.push_back(name + "=" + value);
        // All made before the fork: the child of a process with threads may
        // make only system calls (another thread may have held a lock of
        // the allocator, which a sanitizer's then never gives up).
        const std::vector<char*> argp = Pointers(argv), envp = Pointers(env);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execvpe(argp[0], argp.data(), envp.data());
            ::_exit(127);
        }
    }
    ~CommandProcess()
    {
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    void Signal(int number) { ::kill(m_pid, number); }
    int Pid() const { return m_pid; }
    // The exit status; -1 when ended by a signal.
    int Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit status, and in `peakMb` the most memory the program held
    // resident at once.
    int Wait(double& peakMb)
    {
        int status = 0;
        struct rusage usage {};
        ::wait4(m_pid, &status, 0, &usage);
        m_waited = true;
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit status when the program ends within `limit`; nothing when it
    // does not (it is then ended by SIGKILL).
    std::optional<int> WaitWithin(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            ::usleep(5000);
        }
        m_waited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
    bool m_waited = false;
};
