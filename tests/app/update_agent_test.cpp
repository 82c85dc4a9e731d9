// The command line handed to the update agent.
#include <gtest/gtest.h>

#include "app/update_agent.h"

TEST(UpdateAgentParameters, TwoQuotedBase64ArgumentsSeparatedByOneBlank)
{
    // The path contains a space yet stays one argument: each input is base64-encoded and quoted,
    // so the single blank is the only separator.
    EXPECT_EQ(app::updateAgentParameters("/opt/Lumbra 5/Lumbra5", "http://www.lumbra.invalid/Lumbra5_auto_update.php"),
              "\"L29wdC9MdW1icmEgNS9MdW1icmE1\" "
              "\"aHR0cDovL3d3dy5sdW1icmEuaW52YWxpZC9MdW1icmE1X2F1dG9fdXBkYXRlLnBocA==\"");
    // Empty inputs still give both quoted arguments and the blank.
    EXPECT_EQ(app::updateAgentParameters("", ""), "\"\" \"\"");
}
