#pragma once

#include "platform/http_client.h"

#include <string>

// GETs the small document at `url` from the maker's server, with "rnum=39"
// added to its query. 1 when the exchange ran (the body, with every CR and
// LF removed, read in the charset the server declares, GBK when it declares
// none, as UTF-8, in `text` for status 200 or 500; an empty text for any other
// status), 0 for an empty URL or a transport failure. `client` lets the
// caller cancel the transfer.
int DownloadDocument(const std::string& url, std::string& text, platform::HttpClient& client);
