/*
 * Decides whether a uid belongs to a web server, and whether a file name ends in a server-side
 * script extension. Includes keeps a cached set of uids and rebuilds it at most every 30 seconds,
 * from the www-data account and the uids of running processes whose names match the server list.
 */
#include "monitor/web_accounts.h"

#include "core/display_text.h"
#include "platform/accounts.h"
#include "platform/system_info.h"

#include <algorithm>
#include <string>

bool WebAccounts::Includes(uint32_t uid)
{
    constexpr std::chrono::seconds kLearnAgain {30};
    const auto now = std::chrono::steady_clock::now();
    // The first call always learns. After that, a call made 30 seconds or more after the last
    // learning clears and rebuilds the set, so an answer can lag a server's start or stop by up to
    // that long.
    if (!m_known || now - m_learnt >= kLearnAgain) {
        m_uids.clear();
        if (const auto www = platform::LookUpUserId("www-data"))
            m_uids.insert(*www);
        static const std::string_view kServers[] = {"nginx", "apache2", "httpd", "lighttpd", "caddy"};
        for (const int pid : platform::RunningProcesses()) {
            const platform::ProcessFacts facts = platform::ReadProcessFacts(pid);
            // rfind at position 0 is a prefix test, so any name starting with php-fpm counts;
            // other names must equal a list entry exactly.
            const bool server = facts.name.rfind("php-fpm", 0) == 0
                || std::find(std::begin(kServers), std::end(kServers), facts.name) != std::end(kServers);
            // A process whose facts were not found, or whose uid is unknown, adds nothing.
            if (facts.found && server && facts.uid)
                m_uids.insert(*facts.uid);
        }
        m_learnt = now;
        m_known = true;
    }
    return m_uids.count(uid) != 0;
}

bool IsScriptName(std::string_view name)
{
    static const std::string_view kScripts[] = {".php", ".phtml", ".php5", ".phar", ".asp", ".aspx",
                                                ".jsp", ".jspx",  ".cgi",  ".pl",   ".py",  ".sh"};
    // The extension runs from the last dot: "a.php.txt" gives ".txt" and is no script, while
    // "shell.PHP" lowers to ".php" and is one.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string extension = LowerAscii(name.substr(dot));
    return std::find(std::begin(kScripts), std::end(kScripts), extension) != std::end(kScripts);
}
