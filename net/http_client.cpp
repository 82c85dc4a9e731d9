/*
 * Runs one libcurl easy transfer described by an HttpRequest and reports it as an HttpResult.
 * perform creates the handle and calls the helpers in turn: applyAddressAndMethod sets scheme,
 * redirect and method options, buildHeaders fills a HeaderList, and applyLimits and applyProxy set
 * timeouts, caps, TLS and proxy. Only then is the body sink wired. During curl_easy_perform
 * libcurl calls writeBody for each body chunk and checkCancelled on progress, and both reach the
 * same Transfer record on perform's stack. Afterwards perform reads status, URL and content type
 * back, closes any output file, and reports the first failure: a libcurl error or cap, then a
 * failed flush, then the HTTP status.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace net {
namespace {

// libcurl's global state must be set up once, before any thread makes a handle.
void initialiseCurlOnce()
{
    // The flag is function-static, so every call to perform, from any thread, shares it, and
    // curl_global_init runs once per process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Owns the curl_slist that CURLOPT_HTTPHEADER points at; it must stay alive until
// curl_easy_perform returns, which is why perform keeps it as a local beside the handle.
class HeaderList {
public:
    bool append(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(m_list.get(), line.c_str());
        if (!grown)
            return false;
        // curl_slist_append links the old nodes into the list it returns, keeping the same head
        // when the list is non-empty. Ownership is released first because resetting with the old
        // head still owned would free nodes that are still in use. On failure the old list stays
        // owned and intact.
        m_list.release();
        m_list.reset(grown);
        return true;
    }
    curl_slist* get() const { return m_list.get(); }

private:
    std::unique_ptr<curl_slist, SlistDeleter> m_list;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Folds ASCII case only. ranges::equal also compares lengths, so "Accept" never matches
// "Accept-Encoding".
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Lines libcurl writes on its own unless a header of the same name replaces or removes it.
constexpr std::string_view kCurlOwnHeaders[] = {
    "Accept", "Content-Type", "Content-Length", "Expect", "Connection",
    "Transfer-Encoding", "User-Agent", "Accept-Encoding", "Proxy-Connection", "TE", "Cookie",
};

// Shared by perform and both callbacks through libcurl's user pointer, for the length of
// curl_easy_perform. When file is set it takes the body instead of memory; cap 0 means no cap.
struct Transfer {
    std::string* memory = nullptr;
    std::FILE* file = nullptr;
    std::uint64_t bytes = 0;
    std::uint64_t cap = 0;
    bool overCap = false;
    int writeErrno = 0;
    const std::function<bool()>* cancelled = nullptr;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // With cap 100, 90 bytes stored and a 20-byte chunk, 110 > 100, so the whole chunk is dropped
    // and nothing partial is kept. overCap lets perform tell this stop apart from a disk write
    // error.
    if (transfer->cap && transfer->bytes + length > transfer->cap) {
        transfer->overCap = true;
        return 0;  // aborts the transfer with a write error
    }
    if (transfer->file) {
        if (std::fwrite(data, 1, length, transfer->file) != length) {
            // errno is taken right after fwrite, before later calls can overwrite it; perform
            // copies it into the result.
            transfer->writeErrno = errno;
            return 0;
        }
    } else {
        transfer->memory->append(data, length);
    }
    transfer->bytes += length;
    return length;
}

int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer*>(user);
    // Installed only when cancelled is non-empty, so the pointer is set whenever this runs; a
    // nonzero return makes libcurl abort the transfer.
    return (*transfer->cancelled)() ? 1 : 0;
}

// {"http", "https"} becomes "http,https", the comma list CURLOPT_PROTOCOLS_STR takes; an empty
// vector gives an empty string.
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items) {
        if (!text.empty())
            text += ',';
        text += item;
    }
    return text;
}

bool isHttpScheme(const char* scheme)
{
    // scheme is null when libcurl reported none, and that counts as not HTTP.
    return scheme && (equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https"));
}

// Fills the header list; false when libcurl could not take a line.
bool buildHeaders(const HttpRequest& request, HeaderList& list)
{
    // libcurl puts a Host line of its own, or the first one it finds in the list, straight after the
    // request line. An empty one in front removes it, so a given Host line keeps its place in the order.
    if (request.exactHeaders && !list.append("Host:"))
        return false;
    // The length 3 takes in the literal's terminating NUL, so NUL is rejected together with CR and
    // LF.
    const auto breaksLine = [](const std::string& text) { return text.find_first_of("\r\n", 0, 3) != std::string::npos; };
    // The cookies are checked in both modes, because they become either a Cookie line here or
    // CURLOPT_COOKIE in perform.
    if (breaksLine(request.cookies))
        return false;
    for (const auto& header : request.headers) {
        // A line break (or a NUL) inside a header would smuggle further lines into the request.
        if (breaksLine(header.name) || breaksLine(header.value))
            return false;
        // "Name;" is libcurl's way of sending a header whose value is empty.
        const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!list.append(line))
            return false;
    }
    // Outside exact mode libcurl writes its own lines. Only its Accept line is removed, by an
    // empty "Accept:", and only when sendAccept is false.
    if (!request.exactHeaders)
        return request.sendAccept || list.append("Accept:");
    // In exact mode the cookies become a line after the given headers; otherwise perform hands
    // them to CURLOPT_COOKIE.
    if (!request.cookies.empty() && !list.append("Cookie: " + request.cookies))
        return false;
    // Each of libcurl's own headers the caller did not name gets an empty "Name:" line, which
    // suppresses it. With headers Host, Accept and User-Agent and no cookies, Content-Type,
    // Content-Length, Expect, Connection and the rest, Cookie included, are all removed.
    for (std::string_view own : kCurlOwnHeaders) {
        const bool given = std::ranges::any_of(request.headers,
                                               [&](const Header& h) { return equalsIgnoringCase(h.name, own); });
        // Cookie counts as given when cookies are set, because the line above already added it.
        const bool cookieGiven = own == "Cookie" && !request.cookies.empty();
        if (!given && !cookieGiven && !list.append(std::string(own) + ":"))
            return false;
    }
    return true;
}

// libcurl copies every text option, so nothing here has to outlive the call.
void applyAddressAndMethod(CURL* h, const HttpRequest& request)
{
    // The same list governs the first URL and every redirect, so a redirect cannot move to a
    // scheme outside it.
    const std::string schemes = joined(request.allowedSchemes);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes.c_str());
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    if (request.followRedirects)
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);

    if (!request.requestTarget.empty())
        curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, request.requestTarget.c_str());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                     request.version == HttpVersion::Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);

    // GET needs no option, since it is libcurl's default. POST passes an explicit size, so a body
    // containing NUL bytes is sent whole. Any other method is sent verbatim as the verb, with a
    // body only when one is given.
    if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method == "HEAD") {
        // NOBODY makes libcurl send HEAD and not wait for a body.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
}

// The environment's exceptions, plus loopback: a proxy could never reach this machine's own services.
std::string noProxyList()
{
    std::string list = "localhost,127.0.0.0/8,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* given = std::getenv(name); given && *given) {
            list = std::string(given) + "," + list;
            break;
        }
    }
    return list;
}

void applyProxy(CURL* h, const HttpRequest& request)
{
    if (!request.useEnvironmentProxy) {
        // An empty proxy overrides every proxy variable of the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        return;
    }
    const std::string noProxy = noProxyList();
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
}

std::uint64_t bodyCap(const HttpRequest& request)
{
    // maxBodyBytes 500 gives 500. 0 with an output file gives 0, meaning no cap. 0 for an answer
    // held in memory gives kMemoryAnswerCap.
    if (request.maxBodyBytes > 0 || request.outputFile)
        return request.maxBodyBytes;
    return kMemoryAnswerCap;
}

void applyLimits(CURL* h, const HttpRequest& request)
{
    if (request.acceptGzipDeflate)
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");

    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // MAXFILESIZE lets libcurl refuse an answer whose announced size is over the cap before
    // reading it; writeBody still guards bodies that announce no size.
    if (const std::uint64_t cap = bodyCap(request); cap > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));

    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, request.verifyTls ? 1L : 0L);
    // The value 2 makes libcurl check that the certificate names the host; with verifyTls false
    // both checks are off.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.verifyTls ? 2L : 0L);
    if (!request.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
}

}  // namespace

HttpResult perform(const HttpRequest& request, const std::function<bool()>& cancelled)
{
    initialiseCurlOnce();
    HttpResult result;
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        result.error = "could not create a transfer handle";
        return result;
    }
    CURL* h = easy.get();
    // Zeroed, so it reads as empty when libcurl wrote no message; it lives in this frame for the
    // whole transfer.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals, for example for timeouts, which matters when perform runs
    // off the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());

    applyAddressAndMethod(h, request);

    HeaderList headers;
    // This returns before the output file is opened, so a malformed header never creates or
    // truncates it.
    if (!buildHeaders(request, headers)) {
        result.error = "a header line is malformed or could not be built";
        return result;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // In exact mode these options would add lines outside the caller's list, so they are set only
    // otherwise.
    if (!request.exactHeaders) {
        if (!request.userAgent.empty())
            curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
        if (!request.cookies.empty())
            curl_easy_setopt(h, CURLOPT_COOKIE, request.cookies.c_str());
    }
    applyLimits(h, request);
    applyProxy(h, request);

    Transfer transfer;
    transfer.memory = &result.body;
    transfer.cap = bodyCap(request);
    // Opened with "wb", an existing file is truncated even if the transfer then fails.
    std::unique_ptr<std::FILE, FileCloser> file;
    if (request.outputFile) {
        file.reset(std::fopen(request.outputFile->c_str(), "wb"));
        if (!file) {
            result.writeErrno = errno;
            result.error = "could not open " + request.outputFile->string() + " for writing";
            return result;
        }
        transfer.file = file.get();
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    if (cancelled) {
        transfer.cancelled = &cancelled;
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkCancelled);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(h);

    // Read after the transfer, these describe the last answer after any redirects; status stays 0
    // when no answer arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    const char* effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.effectiveUrl = effective;
    const char* scheme = nullptr;
    curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        result.contentType = contentType;
    result.bytes = transfer.bytes;
    result.writeErrno = transfer.writeErrno;

    bool flushed = true;
    if (file) {
        // The handle is released before fclose so the deleter cannot close it a second time.
        // fclose flushes buffered data, so a full disk may only show up here.
        flushed = std::fclose(file.release()) == 0;
        if (!flushed && result.writeErrno == 0)
            result.writeErrno = errno;
    }

    if (code != CURLE_OK) {
        // The cap has two routes: writeBody's own check, or libcurl's MAXFILESIZE on an announced
        // length. Both are reported as overCap with the same message.
        result.overCap = transfer.overCap || code == CURLE_FILESIZE_EXCEEDED;
        if (result.overCap)
            result.error = "the answer is larger than " + std::to_string(transfer.cap) + " bytes";
        else
            result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        return result;
    }
    if (!flushed) {
        result.error = "could not write " + request.outputFile->string();
        return result;
    }
    // Applies only to http and https answers, so an ftp transfer skips it. Status 204 passes; 304
    // or 404 fails.
    if (request.failOnHttpError && isHttpScheme(scheme) && (result.status < 200 || result.status > 299)) {
        result.error = "the server answered with status " + std::to_string(result.status);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace net
