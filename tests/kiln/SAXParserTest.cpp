/*
 * Checks the SAX parser through a delegator that records each callback as one string, so whole
 * event sequences can be compared at once. The cases cover document order, attribute pairs,
 * decoded entities, text whose whitespace is kept, and input or files that make parse return false
 * with no events recorded.
 */
#include "kiln/platform/KLSAXParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// Writes every event as one line: "<name a=1 b=2", ">name" and "'text'".
class RecordingDelegator : public KLSAXDelegator
{
public:
    void startElement(void* /*ctx*/, const char* name, const char** atts) override
    {
        std::string line = std::string("<") + name;
        // Attributes come as alternating name and value pointers that end at a null name, hence
        // the step of 2; for f a="1" b="2" this yields "<f a=1 b=2".
        for (const char** a = atts; *a != nullptr; a += 2)
        {
            line += std::string(" ") + a[0] + "=" + a[1];
        }
        events.push_back(line);
    }
    void endElement(void* /*ctx*/, const char* name) override { events.push_back(std::string(">") + name); }
    void textHandler(void* /*ctx*/, const char* s, int len) override
    {
        // Only len bytes are copied, so the record holds exactly the run the parser reported.
        events.push_back("'" + std::string(s, static_cast<size_t>(len)) + "'");
    }

    std::vector<std::string> events;
};

// Each call uses a fresh parser: init must succeed, then the delegator is attached, and the result
// is parse's success flag for the buffer.
bool parseText(const std::string& text, RecordingDelegator* delegator)
{
    KLSAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(delegator);
    return parser.parse(text.data(), static_cast<unsigned int>(text.size()));
}

TEST(SAXParserTest, ReportsElementsAttributesAndTextInDocumentOrder)
{
    RecordingDelegator delegator;
    ASSERT_TRUE(parseText("<?xml version=\"1.0\"?><root><!-- skipped --><e/><f a=\"1\" b=\"2\">x &amp; y</f></root>",
                          &delegator));
    // The XML declaration and the comment give no events, the self-closing e gives a start and
    // then an end, and &amp; arrives already decoded.
    const std::vector<std::string> expected = {"<root", "<e", ">e", "<f a=1 b=2", "'x & y'", ">f", ">root"};
    EXPECT_EQ(delegator.events, expected);
}

TEST(SAXParserTest, KeepsWhitespaceOfText)
{
    RecordingDelegator delegator;
    ASSERT_TRUE(parseText("<d>\n  AQID\n</d>", &delegator));
    // Three events: the start, one text run with its newline and indentation intact, and the end.
    ASSERT_EQ(delegator.events.size(), 3u);
    EXPECT_EQ(delegator.events[1], "'\n  AQID\n'");
}

// A document TinyXML-2 cannot parse delivers nothing and fails, instead of reading as an empty
// document that parsed.
TEST(SAXParserTest, MalformedOrEmptyInputFailsWithoutEvents)
{
    // An unclosed or mis-nested element, empty input, stray text and an unquoted attribute value.
    for (const char* text : {"<a><b></a>", "<a>", "", "not xml at all <", "<a x=1/>"})
    {
        RecordingDelegator delegator;
        EXPECT_FALSE(parseText(text, &delegator)) << text;
        EXPECT_TRUE(delegator.events.empty()) << text;
    }
}

TEST(SAXParserTest, FilesThatCannotBeReadFail)
{
    RecordingDelegator delegator;
    KLSAXParser parser;
    parser.setDelegator(&delegator);
    // This overload takes a file path, and it is used here without calling init first.
    EXPECT_FALSE(parser.parse((std::string(ORLUNE_FIXTURES) + "tilemaps/none.tmx").c_str()));
    EXPECT_FALSE(parser.parse((std::string(ORLUNE_FIXTURES) + "tilemaps/malformed.tmx").c_str()));
    // Neither failing file leaves events, so the first event checked below comes from iso.tmx.
    EXPECT_TRUE(delegator.events.empty());
    EXPECT_TRUE(parser.parse((std::string(ORLUNE_FIXTURES) + "tilemaps/iso.tmx").c_str()));
    EXPECT_EQ(delegator.events.front().substr(0, 4), "<map");
}

} // namespace
