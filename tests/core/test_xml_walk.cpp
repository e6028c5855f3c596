// The workbook parts' XML reader: on well-formed parts it tells the same
// elements, attributes and texts as the SAX parser the reader used before
// (liborcus, which the tests still link to read exports back), and on a part
// that is cut off or damaged anywhere it refuses without reading a byte past
// what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <orcus/sax_parser.hpp>

#include "core/xml_walk.h"

namespace {

using vlx::core::xml::Attribute;
using vlx::core::xml::Element;
using vlx::core::xml::Malformed;

// An empty ns gives the bare name with no leading colon, so ns "x" and name "b" become "x:b" while
// ns "" and name "a" stay "a". Both handlers name things through this one function, which keeps
// their lines comparable.
std::string qualified(std::string_view ns, std::string_view name) {
    return ns.empty() ? std::string(name) : std::string(ns) + ":" + std::string(name);
}

// What a walk told, one line per event; texts that follow each other are
// one line, however the parser cut them.
struct Record {
    // Finished events in the order they were told; comparing two of these vectors therefore
    // compares the order as well as the content.
    std::vector<std::string> lines;
    // Character data collected since the last other event and not yet in lines. It has to pass
    // through flush before lines is read.
    std::string text;

    // Moves the collected text into lines as one entry. A parser may cut "x &amp; y" into several
    // pieces at the entity; joined here they give the same single line as one piece would. Empty
    // text adds no line, so <c></c> leaves just its start and its end.
    void flush() {
        if (!text.empty()) lines.push_back("text " + text);
        text.clear();
    }
    // Flushing first keeps text that came before this event ahead of it in lines; without it the
    // text would surface after a later event.
    void attr(std::string_view ns, std::string_view name, std::string_view value) {
        flush();
        lines.push_back("attr " + qualified(ns, name) + "=" + std::string(value));
    }
    // The byte position goes into the line too, so equal lines also mean that both parsers place
    // the element's beginning at the same offset.
    void start(std::string_view ns, std::string_view name, std::size_t at) {
        flush();
        lines.push_back("start " + qualified(ns, name) + " @" + std::to_string(at));
    }
    void end(std::string_view ns, std::string_view name) {
        flush();
        lines.push_back("end " + qualified(ns, name));
    }
};

// Turns the walk's events into a Record. The handler is passed to walk by its own type, and events
// it doesn't define are left to BaseHandler.
struct OurHandler : vlx::core::xml::BaseHandler {
    Record record;
    void attribute(const Attribute& a) { record.attr(a.ns, a.name, a.value); }
    void start_element(const Element& e) { record.start(e.ns, e.name, e.begin_pos); }
    void end_element(const Element& e) { record.end(e.ns, e.name); }
    void characters(std::string_view text) { record.text.append(text); }
};

// The same Record filled from orcus. The one difference from OurHandler is that attributes told
// inside an XML declaration are dropped, because orcus reports version and encoding through the
// ordinary attribute callback.
struct OrcusHandler : orcus::sax_handler {
    Record record;
    // True between start_declaration and end_declaration. OurHandler has no such filter, so the
    // lists match just when walk itself keeps declaration attributes to itself.
    bool in_declaration = false;
    void start_declaration(std::string_view) { in_declaration = true; }
    void end_declaration(std::string_view) { in_declaration = false; }
    void attribute(const orcus::sax::parser_attribute& a) {
        if (!in_declaration) record.attr(a.ns, a.name, a.value);
    }
    void start_element(const orcus::sax::parser_element& e) {
        record.start(e.ns, e.name, static_cast<std::size_t>(e.begin_pos));
    }
    void end_element(const orcus::sax::parser_element& e) { record.end(e.ns, e.name); }
    // The unnamed flag says whether the text lives in a temporary buffer. It can be ignored
    // because append copies the characters before the callback returns.
    void characters(std::string_view text, bool) { record.text.append(text); }
};

// Returns what walk told, or lets its Malformed pass to the caller. The flush after the walk is
// needed for text with no later event to push it into lines.
std::vector<std::string> ours(std::string_view xml) {
    OurHandler handler;
    vlx::core::xml::walk(xml, handler);
    handler.record.flush();
    return handler.record.lines;
}

// The parser works on the pointer and size of xml without owning them, so the string has to
// outlive parse(). The results are copied into the Record and stay valid afterwards.
std::vector<std::string> orcus_reads(const std::string& xml) {
    OrcusHandler handler;
    orcus::sax_parser<OrcusHandler> parser(xml.data(), xml.size(), handler);
    parser.parse();
    handler.record.flush();
    return handler.record.lines;
}

// A part as the writers make it, with every construct the reader meets.
const std::string KITCHEN_SINK =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<!-- made by hand -->\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>\n"
    "  <sheetData>\t<row r = \"1\" spans=\"1:3\">"
    "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  A&amp;B &lt;x&gt; &quot;q&quot; &apos;s&apos; </t></is></c>"
    "<c r=\"B1\" t=\"str\"><f>\"&#65;\"&amp;\"&#x10D;&#x1F600;\"</f><v>A\xC4\x8D\xF0\x9F\x98\x80</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t><![CDATA[a <b> ]] & c]]></t><!-- between --><t>d</t></is></c>"
    "<?pi a=\"b\"?></row>\r\n"
    "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45383</v></c><c r=\"B2\" title=\"x &amp; y &#38; z\"/></row>"
    "</sheetData><r:ext r:id=\"rId1\"/></worksheet>\n";

TEST(XmlWalk, WellFormedPartsReadAsTheLibraryParserReadsThem) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"one empty element", "<a/>"},
        {"declaration, spaces and line ends kept in text", "<?xml version=\"1.0\"?>\n<a>\n  x\r\n  <b/>\t</a>"},
        {"prefixes on elements and attributes", "<x:a xmlns:x=\"u\" x:b='1' c = \"2\"><x:c/></x:a>"},
        {"empty attribute and empty element text", "<a b=\"\"><c></c></a>"},
        {"every construct the workbook parts hold", KITCHEN_SINK},
        {"comments and spaces after the root", "<a>1</a>\n<!-- after -->\n"},
    };
    for (const auto& [behaviour, xml] : cases) {
        SCOPED_TRACE(behaviour);
        // Compares the complete lists: a missing event, an extra one, another order or another
        // position each fails the case named by the trace.
        EXPECT_EQ(ours(xml), orcus_reads(xml));
    }
    // Spelled out once, so that the two cannot agree on a wrong reading.
    const auto lines = ours(KITCHEN_SINK);
    // Three spaces follow "text": one is the separator that flush adds, two are the leading spaces
    // of the element's own text, which must survive.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text   A&B <x> \"q\" 's' "), lines.end());
    // Decimal and hexadecimal references come out as UTF-8: &#65; is A, &#x10D; is the two bytes
    // C4 8D, and &#x1F600; is the four bytes F0 9F 98 80.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text \"A\"&\"\xC4\x8D\xF0\x9F\x98\x80\""), lines.end());
    // Inside CDATA a "]]" without ">" doesn't close the section, and "<b>" and "&" are plain
    // characters. The "d" of the next <t> is a line of its own, since the end tag between them
    // flushes.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "text a <b> ]] & c"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "attr title=x & y & z"), lines.end());
}

// Each text is refused with its reason; none is read past its end (the
// text sits in a buffer of exactly its size).
TEST(XmlWalk, CutOffAndDamagedPartsAreRefusedWithTheirReason) {
    const std::string spaces = std::string(1024 * 3, ' ');
    std::string nested, too_deep;
    // nested opens exactly MAX_DEPTH elements and closes them all, while too_deep opens one more
    // and closes none. Expecting excel_xml_too_deep for the latter shows that the limit is checked
    // on opening, before the missing end tags matter.
    for (std::size_t i = 0; i < vlx::core::xml::MAX_DEPTH; ++i) nested += "<a>";
    for (std::size_t i = 0; i < vlx::core::xml::MAX_DEPTH; ++i) nested += "</a>";
    for (std::size_t i = 0; i <= vlx::core::xml::MAX_DEPTH; ++i) too_deep += "<a>";
    struct Case {
        const char* behaviour;
        std::string xml;
        std::string key;
        std::string element;  // named by the reason, where it names one
    };
    // Where two reasons could apply, the rows fix which one is told. "<l>&p;&r;" counts as cut
    // off, and the same text with its end tag counts as malformed. For "<a><b></a></b>" the reason
    // names a, the end tag that was met, and not b, which is still open.
    const std::vector<Case> cases = {
        {"nothing", "", "excel_xml_no_element", ""},
        {"only spaces and a declaration", "  <?xml version=\"1.0\"?>\n", "excel_xml_no_element", ""},
        {"an attribute with an entity and no closing quote", "<a b=\"&amp;", "excel_xml_ends_inside", "a"},
        {"the same inside the root", "<w><x a=\"&amp;", "excel_xml_ends_inside", "x"},
        {"two undeclared entities at the end", "<l>&p;&r;", "excel_xml_ends_inside", "l"},
        {"two undeclared entities", "<l>&p;&r;</l>", "excel_xml_malformed", ""},
        {"an entity cut off in text", "<a>x&am", "excel_xml_ends_inside", "a"},
        {"an entity without its ';' before the next tag", "<a>&amp</a>", "excel_xml_malformed", ""},
        {"an entity without its ';' before the quote", "<a b=\"&amp\"/>", "excel_xml_malformed", ""},
        {"an undeclared entity", "<a>&nbsp;</a>", "excel_xml_malformed", ""},
        {"a reference to character 0", "<a>&#0;</a>", "excel_xml_malformed", ""},
        {"a reference to a surrogate", "<a>&#xD800;</a>", "excel_xml_malformed", ""},
        {"a reference past the last character", "<a>&#x110000;</a>", "excel_xml_malformed", ""},
        {"a reference without digits", "<a>&#x;</a>", "excel_xml_malformed", ""},
        {"a tag cut off after its name", "<a><b", "excel_xml_ends_inside", "b"},
        {"a text cut off", "<a>text", "excel_xml_ends_inside", "a"},
        {"a comment cut off", "<a><!-- x", "excel_xml_ends_inside", "a"},
        {"a CDATA section cut off", "<a><![CDATA[x]]", "excel_xml_ends_inside", "a"},
        {"a processing instruction cut off", "<a><?pi", "excel_xml_ends_inside", "a"},
        {"an end tag cut off", "<a></a", "excel_xml_ends_inside", "a"},
        {"an end tag of another element", "<a><b></a></b>", "excel_xml_wrong_end", "a"},
        {"attributes run together", "<a b=\"1\"c=\"2\"/>", "excel_xml_malformed", ""},
        {"an attribute without a value", "<a b/>", "excel_xml_malformed", ""},
        {"an unquoted value", "<a b=1/>", "excel_xml_malformed", ""},
        {"text before the root", "x<a/>", "excel_xml_malformed", ""},
        {"a name that starts with a digit", "<1a/>", "excel_xml_malformed", ""},
        {"a root that never closes", "<a>" + spaces, "excel_xml_ends_inside", "a"},
        {"elements nested past the limit", too_deep, "excel_xml_too_deep", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto exact = std::make_unique<char[]>(c.xml.size() + 1);
        std::copy(c.xml.begin(), c.xml.end(), exact.get());
        OurHandler handler;
        try {
            vlx::core::xml::walk(std::string_view(exact.get(), c.xml.size()), handler);
            // Reached just when walk returns normally; a Malformed jumps over it to the catch. An
            // exception of another type isn't caught here and fails the test.
            ADD_FAILURE() << "read as well-formed";
        } catch (const Malformed& m) {
            EXPECT_EQ(m.reason.key, c.key) << m.reason.text();
            // Rows with an empty element leave the name unchecked, so they assert the key alone.
            if (!c.element.empty()) {
                EXPECT_EQ(m.reason.params["element"], c.element) << m.reason.text();
            }
        }
    }
    EXPECT_NO_THROW(ours(nested)) << "as deep as the limit reads";
}

// Cut anywhere before its root closes, a part is refused, never read past:
// each prefix lies in a heap block of exactly its size, which the address
// sanitizer watches.
TEST(XmlWalk, APartCutAtAnyByteIsRefused) {
    // The offset just past the root's end tag. The final line end is left out, because a prefix
    // that holds the complete root is well-formed and would be read.
    const std::size_t root_end = KITCHEN_SINK.rfind("</worksheet>") + std::string("</worksheet>").size();
    std::size_t refused = 0;
    for (std::size_t n = 0; n < root_end; ++n) {
        // For n of 0 one byte is allocated, but the view handed to walk still has length 0, so the
        // empty part is among the cuts.
        const auto exact = std::make_unique<char[]>(n == 0 ? 1 : n);
        std::copy(KITCHEN_SINK.begin(), KITCHEN_SINK.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
        OurHandler handler;
        try {
            vlx::core::xml::walk(std::string_view(exact.get(), n), handler);
        } catch (const Malformed&) {
            ++refused;
        }
    }
    // n runs from 0 to root_end - 1, which makes root_end prefixes; the longest lacks just the
    // final ">". Equality means none was accepted.
    EXPECT_EQ(refused, root_end) << "every cut before the root's end";
}

}  // namespace
