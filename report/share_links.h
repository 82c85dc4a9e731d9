// The share strip's addresses: pages of the share service that post our recommendation to a social
// network, opened in the user's web browser.
#pragma once

#include <string>
#include <string_view>

namespace report {

enum class ShareNetwork { QQ, Qzone, Renren, SinaWeibo, TencentWeibo };

// The share service's id of the network ("cqq", "qzone", "renren", "tsina", "tqq").
std::string_view shareWebId(ShareNetwork network);

// The recommendation text posted with every share.
inline constexpr std::string_view kShareTitle =
    "听音乐可以更加简单，甚至可能很有趣。鹿鸣V5电台版发布了，很不错哦，你也下载试试吧o(∩_∩)o~~~~";

// "http://<share host>/send/?webid=..&url=..&title=..&uid=..&pic=..", every value inserted as it is.
// The share host is $LUMBRA_SHARE_HOST, else "share.lumbra.invalid".
std::string shareAddress(ShareNetwork network);

// The address the shell is asked to open: unchanged when it holds "http://" anywhere or already
// starts with a scheme, else with "http://" in front.
std::string webAddressToOpen(std::string_view address);

}  // namespace report
