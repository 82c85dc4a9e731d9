// Desktop services of the program: opening an address in the user's browser, choosing a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// Hands a complete address (with its scheme) to the desktop's default handler.
void ShellOpen(std::string_view address);

// Lets the user choose a folder; tests answer it with an implementation of their own.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The chosen folder without a trailing separator (except "/"); nullopt when the user cancelled.
    virtual std::optional<std::string> choose(std::string_view title, std::string_view initialFolder) = 0;
};

// The desktop's folder dialog, owned by `parent` (may be null).
class DialogFolderChooser final : public FolderChooser {
public:
    explicit DialogFolderChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    std::optional<std::string> choose(std::string_view title, std::string_view initialFolder) override;

private:
    QWidget* m_parent;
};

}  // namespace platform
