// The error every page operation raises when the page cannot give what was asked: no document, a
// missing element or attribute, a handle from a document that is gone, a page that does not answer.
#pragma once

#include <stdexcept>
#include <string>

namespace page {

class PageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace page
