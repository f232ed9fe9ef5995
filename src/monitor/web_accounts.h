#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string_view>

// What an administrator looks for first: a script made, changed or moved
// into place by the web server's own account. The web server's accounts
// are those of the running processes named nginx, apache2, httpd, php-fpm*,
// lighttpd or caddy, and www-data; learnt again now and then, as servers
// start and stop.
class WebAccounts {
public:
    bool Includes(uint32_t uid);

private:
    std::set<uint32_t> m_uids;
    std::chrono::steady_clock::time_point m_learnt;
    bool m_known = false;
};

// A name of a server-side script: .php .phtml .php5 .phar .asp .aspx .jsp
// .jspx .cgi .pl .py .sh, ASCII letters in any case.
bool IsScriptName(std::string_view name);
