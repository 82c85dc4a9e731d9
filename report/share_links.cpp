/*
 * Builds the addresses the share strip opens: one share-service page per network, plus the step
 * that gives a bare address a scheme before it goes to the desktop. The share host is read from
 * the environment on every shareAddress call, so a changed variable takes effect on the next
 * share.
 */
#include "report/share_links.h"

#include "report/endpoints.h"

#include <algorithm>
#include <cstdlib>

namespace report {
namespace {

// Our publisher account at the share service.
constexpr std::string_view kShareAccount = "2013051";

std::string shareHost()
{
    const char* host = std::getenv("LUMBRA_SHARE_HOST");
    // An unset variable and an empty one both fall back to the built-in host.
    return host && *host ? host : "share.lumbra.invalid";
}

bool startsWithScheme(std::string_view address)
{
    const auto end = address.find("://");
    // A string that begins with "://" (end 0) has no scheme in front, so it does not count as
    // starting with one.
    if (end == std::string_view::npos || end == 0)
        return false;
    const auto isSchemeChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    };
    return std::ranges::all_of(address.substr(0, end), isSchemeChar);
}

}  // namespace

std::string_view shareWebId(ShareNetwork network)
{
    switch (network) {
    case ShareNetwork::QQ: return "cqq";
    case ShareNetwork::Qzone: return "qzone";
    case ShareNetwork::Renren: return "renren";
    case ShareNetwork::SinaWeibo: return "tsina";
    case ShareNetwork::TencentWeibo: return "tqq";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the first network's id.
    return "cqq";
}

std::string shareAddress(ShareNetwork network)
{
    // Built once, because the page link and the picture link both sit on the web host.
    const std::string site = "http://" + webHost();
    return "http://" + shareHost() + "/send/?webid=" + std::string(shareWebId(network)) + "&url=" + site +
           "/lumbra5.html" + "&title=" + std::string(kShareTitle) + "&uid=" + std::string(kShareAccount) +
           "&pic=" + site + "/images/lumbra5_share.png";
}

std::string webAddressToOpen(std::string_view address)
{
    // An address that already names its scheme (https://, HTTP://) is never given a second one.
    if (address.find("http://") != std::string_view::npos || startsWithScheme(address))
        return std::string(address);
    return "http://" + std::string(address);
}

}  // namespace report
