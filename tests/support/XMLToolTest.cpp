/*
 * Tests TXMLTool, a view of one XML document addressed by slash-separated paths. In a path, [n]
 * picks the n-th namesake counting from 0 and @name picks an attribute. Paths are resolved against
 * a current path, then read with GetNode, listed with SelectNodes, tested with NodeExists and
 * IsAttribute, and written with SetValue; the test at 827 shows GetNode and SetValue creating
 * missing steps. SelectNodes hands out cached lists that keep a cursor, and SetValue drops that
 * cache. Failures are quiet unless SetRaiseErrors(true). Loading refuses outside entities, too
 * deep or too large entity expansion, and elements with more than 1000 attributes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/TXMLTool.h"
#include "support/TextCodec.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;

namespace {

// kForm puts a comment, loose text and a processing instruction among the elements, so the tests
// can see which node kinds a list includes.
const char* const kForm =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<form code=\"A01\" ver=\"3\"><item>1</item><!-- note --><item>2</item>text<other/><?calc x?></form>\n";

std::unique_ptr<TXMLTool> formTool(TempDir& dir) {
    writeFileBytes(dir / "form.xml", kForm);
    return TXMLTool::CreateFrom((dir / "form.xml").string());
}

std::vector<std::string> walkList(TXMLToolNodeList& list) {
    std::vector<std::string> names;
    // First and Next return false once no entry remains, so the loop visits each listed name once.
    for (bool ok = list.First(); ok; ok = list.Next()) names.push_back(list.CurrentName());
    return names;
}

}  // namespace

TEST(XMLTool, SelectNodesListsAttributesThenChildrenWithIndexes) {
    TempDir dir;
    auto tool = formTool(dir);
    auto list = tool->SelectNodes("/form");
    EXPECT_EQ(list->BasePath(), "/form/");
    // Attributes come first, then child elements in document order. The second item gets [1], the
    // comment and text are left out, and the processing instruction is listed as calc.
    EXPECT_EQ(list->Strings(), (std::vector<std::string>{"@code", "@ver", "item", "item[1]", "other", "calc"}));
    EXPECT_EQ(walkList(*list), list->Strings());
    ASSERT_TRUE(list->First());
    EXPECT_TRUE(list->CurrentIsAttribute());
    EXPECT_EQ(list->CurrentPath(), "/form/@code");
    // Three Next calls step past @ver and item to reach item[1].
    ASSERT_TRUE(list->Next() && list->Next() && list->Next());
    EXPECT_EQ(list->CurrentPath(), "/form/item[1]");
    EXPECT_FALSE(list->CurrentIsAttribute());
    EXPECT_EQ(tool->GetNode(list->CurrentPath()).Text(), "2");

    // Asked again, letter case aside: the same list, its cursor where it was left.
    auto again = tool->SelectNodes("/FORM/");
    // The cache hands back the same list, matched without regard to letter case or a trailing
    // slash.
    EXPECT_EQ(again.get(), list.get());
    EXPECT_EQ(again->CurrentName(), "item[1]");
    EXPECT_FALSE(tool->SelectNodes("/form/item")->First());  // text only
}

TEST(XMLTool, EmptyListsAndTheCursorAtTheEnds) {
    TempDir dir;
    auto tool = formTool(dir);
    // A missing element, an attribute, an element without children and a path under no root all
    // give an empty list.
    for (const char* path : {"/form/missing", "/form/@code", "/form/other", "/nothing/at/all"}) {
        auto list = tool->SelectNodes(path);
        EXPECT_TRUE(list->IsEmpty()) << path;
        EXPECT_FALSE(list->HasCurrent());
        // Index is -1 while no entry is current.
        EXPECT_EQ(list->Index(), -1);
        EXPECT_FALSE(list->First());
        EXPECT_FALSE(list->Next());
        EXPECT_EQ(list->CurrentName(), "");
        EXPECT_EQ(list->CurrentPath(), "");
        EXPECT_FALSE(list->CurrentIsAttribute());
    }
    // other/.. leads back to form and the trailing slashes are dropped, so the six entries of
    // /form are listed.
    auto list = tool->SelectNodes("/form/other/..//");
    EXPECT_EQ(list->Count(), 6u);
    while (list->Next()) {
    }
    EXPECT_EQ(list->CurrentName(), "calc");
    // At the end Next returns false and leaves the cursor on calc.
    EXPECT_FALSE(list->Next());
    EXPECT_EQ(list->CurrentName(), "calc");
}

TEST(XMLTool, ExistenceIndexesAndCreationOnTheWay) {
    TempDir dir;
    auto tool = formTool(dir);
    EXPECT_TRUE(tool->NodeExists("/form/item[1]"));
    // [0] names the same element as no index.
    EXPECT_TRUE(tool->NodeExists("/form/item[0]"));
    // The form holds two items, at 0 and 1, so item[2] does not exist.
    EXPECT_FALSE(tool->NodeExists("/form/item[2]"));
    EXPECT_TRUE(tool->NodeExists("/form/ item "));  // steps are trimmed
    EXPECT_TRUE(tool->NodeExists("/"));
    EXPECT_TRUE(tool->IsAttribute("/form/@ver"));
    EXPECT_TRUE(tool->IsAttribute("/form/@ver[0]"));  // a bracketed part on an attribute is ignored
    EXPECT_FALSE(tool->IsAttribute("/form/item"));
    EXPECT_FALSE(tool->IsAttribute("/form/@none"));
    // An attribute has no children, so a step below it does not exist.
    EXPECT_FALSE(tool->NodeExists("/form/@ver/deeper"));

    // GetNode on item[3] creates the missing namesakes item[2] and item[3] along the way, as the
    // next checks show.
    TXMLToolNode node = tool->GetNode("/form/item[3]");
    ASSERT_TRUE(node);
    EXPECT_EQ(node.Name(), "item");
    EXPECT_TRUE(tool->NodeExists("/form/item[2]"));
    EXPECT_TRUE(tool->NodeExists("/form/item[3]"));
    EXPECT_FALSE(tool->NodeExists("/form/item[4]"));
    EXPECT_EQ(tool->GetNode("/form/item[x]").Text(), "1");  // not a number: index 0
    EXPECT_EQ(tool->GetNode("/form/@new").Text(), "");
    // Reading @new created it too.
    EXPECT_TRUE(tool->IsAttribute("/form/@new"));
}

TEST(XMLTool, SetValueWritesAttributesAndTextsAndSaves) {
    TempDir dir;
    TXMLTool tool;
    // SetValue takes numbers as well as text; on an empty tool the first step becomes the root
    // element.
    tool.SetValue("/form/@ver", 2);
    tool.SetValue("/form/x/y", "a");
    // Writing y[1] while only y exists adds a second y.
    tool.SetValue("/form/x/y[1]", "<&> \"中文\"");
    tool.SetValue("/form/x/@note", "1 < 2 & 'q'");
    tool.SaveToFile((dir / "GetValue.xml").string());
    // Saving adds standalone="yes", indents with one tab per level, and escapes <, & and > in text
    // and < and & in the attribute; quotes stay as written.
    EXPECT_EQ(readFileBytes(dir / "GetValue.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<form ver=\"2\">\n"
              "\t<x note=\"1 &lt; 2 &amp; 'q'\">\n"
              "\t\t<y>a</y>\n"
              "\t\t<y>&lt;&amp;&gt; \"中文\"</y>\n"
              "\t</x>\n"
              "</form>\n");

    auto back = TXMLTool::CreateFrom((dir / "GetValue.xml").string());
    EXPECT_EQ(back->GetNode("/form/x/y[1]").Text(), "<&> \"中文\"");
    EXPECT_EQ(back->GetNode("/form/x/@note").Text(), "1 < 2 & 'q'");
    // Text written on an element replaces its child elements but keeps its attributes.
    back->SetValue("/form/x", "replaced");
    EXPECT_EQ(back->GetNode("/form/x").Text(), "replaced");
    EXPECT_FALSE(back->NodeExists("/form/x/y"));
    EXPECT_TRUE(back->NodeExists("/form/x/@note"));
}

TEST(XMLTool, SetValueDropsTheCachedLists) {
    TempDir dir;
    auto tool = formTool(dir);
    auto before = tool->SelectNodes("/form/other");
    EXPECT_TRUE(before->IsEmpty());
    // Writing below other changes the tree and drops the cached lists.
    tool->SetValue("/form/other/child", "v");
    auto after = tool->SelectNodes("/form/other");
    EXPECT_NE(before.get(), after.get());
    EXPECT_EQ(after->Strings(), std::vector<std::string>{"child"});
    EXPECT_TRUE(before->IsEmpty());  // a list kept by a caller stays usable
}

TEST(XMLTool, PathResolution) {
    // A fresh tool has an empty current path; the cases run in order and share it.
    TXMLTool tool;
    struct Case {
        const char* path;
        const char* resolved;
        const char* current;  // the current path afterwards
    } cases[] = {
        {"/a/b/../c", "/a/c", ""},
        {"/a/b/../../c", "/c", ""},
        {"/../a", "/a", ""},
        {"/a/b/", "/a/b", ""},
        {"/", "/", ""},
        {"/form//", "/form", "/form"},
        {"a/b", "/form/a/b", "/form"},
        {"", "/form", "/form"},
        {"/form/@ver//x", "/form/@ver/x", "/form"},
        {"/set//here/x", "/set/here/x", "/set"},
        {"../up", "/up", "/set"},
        {"//", "/", ""},
        {"rel", "/rel", ""},
    };
    for (const auto& c : cases) {
        // A doubled slash makes what stands before it the current path, as /set//here/x sets /set;
        // // alone clears it, and /form/@ver//x leaves it unchanged. A relative or empty path
        // resolves under the current one, and .. at the root stays at the root.
        EXPECT_EQ(tool.ResolvePath(c.path), c.resolved) << c.path;
        EXPECT_EQ(tool.CurrentPath(), c.current) << c.path;
    }
}

TEST(XMLTool, CreateFromTextFileOrNothing) {
    TempDir dir;
    // A missing file gives an empty tool, not a null pointer or a throw.
    auto missing = TXMLTool::CreateFrom((dir / "missing.xml").string());
    EXPECT_FALSE(missing->NodeExists("/form"));
    EXPECT_TRUE(missing->SelectNodes("/")->IsEmpty());

    // Leading spaces before <xml still mark the argument as text.
    auto text = TXMLTool::CreateFrom("  <xml a=\"1\"><row>r</row></xml>");
    EXPECT_EQ(text->GetNode("/xml/row").Text(), "r");
    EXPECT_EQ(text->GetNode("/xml/@a").Text(), "1");

    // Only "<xml " marks text; anything else is a file name.
    auto declared = TXMLTool::CreateFrom("<?xml version=\"1.0\"?><form/>");
    EXPECT_FALSE(declared->NodeExists("/form"));
    auto empty = TXMLTool::CreateFrom("");
    EXPECT_FALSE(empty->NodeExists("/form"));
}

TEST(XMLTool, FailuresAreQuietUnlessRaised) {
    TempDir dir;
    writeFileBytes(dir / "bad.xml", "<form><item></form>");
    TXMLTool tool;
    // A malformed file leaves the tool empty without throwing.
    tool.LoadFromFile((dir / "bad.xml").string());
    EXPECT_FALSE(tool.NodeExists("/form"));
    tool.LoadFromFile((dir / "missing.xml").string());
    tool.LoadFromXML("not xml at all");
    EXPECT_TRUE(tool.SelectNodes("/")->IsEmpty());
    tool.SetValue("/form/a b", "x");  // not a name
    EXPECT_FALSE(tool.NodeExists("/form/a b"));
    tool.SetValue("/form", "root");
    EXPECT_FALSE(tool.GetNode("/second"));  // one root element only
    // 1bad is no XML name because a name cannot begin with a digit.
    EXPECT_FALSE(tool.GetNode("/form/1bad"));
    EXPECT_EQ(tool.GetNode("/form").Text(), "root");

    // From here on, failures throw XMLToolError.
    tool.SetRaiseErrors(true);
    try {
        tool.SelectNodes("/form/missing");
        ADD_FAILURE() << "no failure raised";
    } catch (const XMLToolError& e) {
        // The message quotes the path exactly as it was given.
        EXPECT_STREQ(e.what(), "讀取 XML Node \"/form/missing\" 時發生錯誤: \rNode 不存在.");
    }
    try {
        tool.LoadFromFile((dir / "missing.xml").string());
        ADD_FAILURE() << "no failure raised";
    } catch (const XMLToolError& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + (dir / "missing.xml").string() + "\" not exists.");
    }
    EXPECT_THROW(tool.LoadFromFile((dir / "bad.xml").string()), XMLToolError);
    EXPECT_THROW(tool.LoadFromXML("<a>"), XMLToolError);
    tool.LoadFromXML("<form/>");
    EXPECT_THROW(tool.GetNode("/form/a b"), XMLToolError);
    EXPECT_THROW(tool.SetValue("/other", "x"), XMLToolError);
    EXPECT_FALSE(tool.NodeExists("/form/missing"));  // existence tests never raise
    EXPECT_FALSE(tool.IsAttribute("/form/missing"));
    // Saving into a missing folder throws as well.
    EXPECT_THROW(tool.SaveToFile((dir / "no" / "such" / "folder.xml").string()), XMLToolError);
}

TEST(XMLTool, ParsingReachesNothingOutsideTheDocument) {
    TempDir dir;
    writeFileBytes(dir / "secret.txt", "SECRET");
    writeFileBytes(dir / "ext.dtd", "<!ENTITY dtdent \"FROMDTD\">");
    // A file URL to a file next to the document, whose text must not reach the parsed values.
    const std::string secretUrl = "file://" + (dir / "secret.txt").string();
    writeFileBytes(dir / "xxe.xml",
                   "<?xml version=\"1.0\"?>\n"
                   "<!DOCTYPE form [<!ENTITY xxe SYSTEM \"" +
                       secretUrl +
                       "\">]>\n"
                       "<form><v>&xxe;</v><w>plain</w></form>");
    auto tool = TXMLTool::CreateFrom((dir / "xxe.xml").string());
    EXPECT_EQ(tool->GetNode("/form/w").Text(), "plain");
    // The document still loads and the other element reads normally.
    EXPECT_EQ(tool->GetNode("/form/v").Text().find("SECRET"), std::string::npos);

    writeFileBytes(dir / "dtd.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE form SYSTEM \"" + (dir / "ext.dtd").string() +
                                        "\">\n<form><v>&dtdent;</v><w>x</w></form>");
    // The external DTD that declares dtdent must not be read.
    tool->LoadFromFile((dir / "dtd.xml").string());
    EXPECT_EQ(tool->GetNode("/form/v").Text().find("FROMDTD"), std::string::npos);

    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">";
    std::string prev = "lol";
    for (int i = 1; i <= 9; ++i) {
        std::string name = "lol" + std::to_string(i);
        laughs += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&" + prev + ";";
        laughs += "\">";
        prev = name;
    }
    // lol9 stands for ten to the ninth copies of the 30-character lol, thirty billion characters,
    // so the text read must stay under a million.
    laughs += "]>\n<lolz><v>&" + prev + ";</v></lolz>";
    tool->LoadFromXML(laughs);
    EXPECT_LT(tool->GetNode("/lolz/v").Text().size(), 1000000u);
}

TEST(XMLTool, EntitiesExpandOnceAndWithinABudget) {
    TXMLTool tool;
    tool.SetRaiseErrors(true);
    tool.LoadFromXML(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE form [<!ENTITY d \"說明\"><!ENTITY dd \"&d;&d;&amp;\">]>\n"
        "<form><item coldesc=\"&dd;123456\" pixel=\"1&#48;\"><v>a&d;b</v></item></form>");
    // d expands inside dd, and &amp; gives a plain &.
    EXPECT_EQ(tool.GetNode("/form/item/@coldesc").Text(), "說明說明&123456");
    // The character reference &#48; gives 0, so pixel reads 10.
    EXPECT_EQ(tool.GetNode("/form/item/@pixel").Text(), "10");
    EXPECT_EQ(tool.GetNode("/form/item/v").Text(), "a說明b");
    // The attributes are listed first, then the child v.
    EXPECT_EQ(tool.SelectNodes("/form/item")->Strings(), (std::vector<std::string>{"@coldesc", "@pixel", "v"}));

    // A small file standing for gigabytes: one long entity used very often.
    const std::string big(50000, 'x');
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE form [<!ENTITY e \"" + big + "\">]>\n<form>";
    // 2000 references to a 50000-character entity stand for 100 million characters, more than the
    // budget allows.
    for (int i = 0; i < 2000; ++i) bomb += "<o d=\"&e;\"/>";
    bomb += "</form>";
    EXPECT_THROW(tool.LoadFromXML(bomb), XMLToolError);
}

TEST(XMLTool, EntitiesTheParserRefusesAreNamedForWhatTheyAre) {
    // A chain of `depth` entities, each using the next once.
    const auto chain = [](int depth) {
        std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE form [<!ENTITY e0 \"end\">";
        for (int i = 1; i <= depth; ++i)
            xml += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
        // e0 holds end, so chain(5) reads as end through six entities.
        return xml + "]>\n<form v=\"&e" + std::to_string(depth) + ";\"/>";
    };
    // Three levels of ten references each: a thousand copies, nested shallowly.
    std::string amplified = "<?xml version=\"1.0\"?>\n<!DOCTYPE form [<!ENTITY a0 \"0123456789\">";
    for (int level = 1; level <= 3; ++level) {
        amplified += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) amplified += "&a" + std::to_string(level - 1) + ";";
        amplified += "\">";
    }
    // a3 stands for ten times ten times ten copies of the ten characters of a0, 10000 characters,
    // used twice.
    amplified += "]>\n<form v=\"&a3;\">&a3;</form>";
    TXMLTool tool;
    tool.SetRaiseErrors(true);
    // A chain of five is within the limits and loads normally.
    tool.LoadFromXML(chain(5));
    EXPECT_EQ(tool.GetNode("/form/@v").Text(), "end");
    const struct {
        const char* name;
        std::string xml;
        const char* said;
    } cases[] = {
        {"a chain of 45", chain(45), "nest too deeply (\"&e45;\" goes 46 levels deep"},
        {"a chain of 200", chain(200), "nest too deeply"},
        {"a loop",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE form [<!ENTITY a \"x&b;\"><!ENTITY b \"&a;\">]>\n<form v=\"&a;\"/>",
         "refers to itself"},
        {"three levels of ten", amplified, "expand too much (\"&a3;\" alone stands for 10000 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            tool.LoadFromXML(c.xml);
            ADD_FAILURE() << "read";
        } catch (const XMLToolError& e) {
            // Each refusal must say why it failed. chain(45) reports 46 levels because e0 counts
            // as one.
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

TEST(XMLTool, NoRoadGivesAnElementMoreThanAThousandAttributes) {
    // `n` attributes written as name="1" (or as declarations of defaults).
    const auto attributes = [](int n, const char* form) {
        std::string out;
        // Names run a0, a1 and on, so all differ; form supplies what follows each name.
        for (int i = 0; i < n; ++i) out += " a" + std::to_string(i) + form;
        return out;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // Each road gives item n attributes another way: written, defaulted by ATTLIST, declared
    // through a parameter entity, split between the two, written inside entity text, or written in
    // EBCDIC or UTF-16.
    const std::map<std::string, std::function<std::string(int)>> roads{
        {"written", [&](int n) { return head + "<form><item" + attributes(n, "=\"1\"") + "/></form>"; }},
        {"declared defaults",
         [&](int n) {
             return head + "<!DOCTYPE form [<!ATTLIST item" + attributes(n, " CDATA \"x\"") +
                    ">]>\n<form><item/></form>";
         }},
        {"declared through a parameter entity",
         [&](int n) {
             return head + "<!DOCTYPE form [<!ENTITY % d \"&#60;!ATTLIST item" + attributes(n, " CDATA 'x'") +
                    ">\"> %d;]>\n<form><item/></form>";
         }},
        {"half written, half declared",
         [&](int n) {
             // Written names get an underscore so they differ from the declared ones; n = 1001
             // gives 500 declared and 501 written.
             return head + "<!DOCTYPE form [<!ATTLIST item" + attributes(n / 2, " CDATA \"x\"") + ">]>\n<form><item" +
                    attributes(n - n / 2, "_=\"1\"") + "/></form>";
         }},
        {"entity text with &#60;",
         [&](int n) {
             return head + "<!DOCTYPE form [<!ENTITY e \"&#60;item" + attributes(n, "='1'") +
                    "/>\">]>\n<form>&e;</form>";
         }},
        {"EBCDIC",
         [&](int n) {
             return TextCodec::convert(
                 "<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<form><item" + attributes(n, "=\"1\"") + "/></form>",
                 "UTF-8", "IBM037");
         }},
        {"UTF-16",
         [&](int n) {
             std::string bytes = "\xFF\xFE";
             // The UTF-16LE bytes get an FF FE byte order mark in front.
             return bytes.append(TextCodec::convert(
                 "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<form><item" + attributes(n, "=\"1\"") + "/></form>",
                 "UTF-8", "UTF-16LE"));
         }},
    };
    TempDir dir;
    for (const auto& [road, xml] : roads) {
        SCOPED_TRACE(road);
        // Exactly 1000 attributes must still load.
        writeFileBytes(dir / "at.xml", xml(1000));
        TXMLTool tool;
        tool.SetRaiseErrors(true);
        EXPECT_NO_THROW(tool.LoadFromFile((dir / "at.xml").string()));
        EXPECT_TRUE(tool.NodeExists("/form"));  // an element of entity text is read as text
        for (int n : {1001, 20000, 100000}) {
            writeFileBytes(dir / "over.xml", xml(n));
            try {
                tool.LoadFromFile((dir / "over.xml").string());
                ADD_FAILURE() << n << " attributes were read";
            } catch (const XMLToolError& e) {
                // Every road past 1000 fails with the same message.
                EXPECT_NE(std::string(e.what()).find("more than 1000 attributes"), std::string::npos) << e.what();
            }
            // After a failed load, nothing remains of the document loaded before.
            EXPECT_FALSE(tool.NodeExists("/form/item"));
        }
    }
}

TEST(XMLTool, ManyNamesakesAreFoundByIndex) {
    std::string xml = "<form><s>";
    // 3000 item elements alternate with other elements, so an index counts namesakes only.
    for (int i = 0; i < 3000; ++i) xml += "<item n=\"" + std::to_string(i) + "\"/><other/>";
    xml += "</s></form>";
    TXMLTool tool;
    tool.LoadFromXML(xml);
    for (int i : {0, 1, 1500, 2999})
        EXPECT_EQ(tool.GetNode("/form/s/item[" + std::to_string(i) + "]/@n").Text(), std::to_string(i)) << i;
    // Indexes start at 0, so 2999 is the last item.
    EXPECT_FALSE(tool.NodeExists("/form/s/item[3000]"));
    // Writing past the end makes the missing namesakes, and the index follows.
    tool.SetValue("/form/s/item[3001]/@n", "new");
    // Writing item[3001] created item[3000] on the way.
    EXPECT_EQ(tool.GetNode("/form/s/item[3001]/@n").Text(), "new");
    EXPECT_TRUE(tool.NodeExists("/form/s/item[3000]"));
}

TEST(XMLTool, ValuesWrittenOneAfterAnotherIndexEachParentOnce) {
    // The value document of a check: one element per value item under one root.
    constexpr int kItems = 4000;
    TXMLTool tool;
    for (int i = 0; i < kItems; ++i) {
        const std::string path = "/content/v" + std::to_string(i) + "/@savevalue";
        tool.SetValue(path, "");
        // Each value is written first empty, then with its number.
        tool.SetValue(path, std::to_string(i));
    }
    tool.SetValue("/content/v7/@savevalue", "again");
    // IndexedChildren counts the children entered in the name index; staying under three per item
    // shows the index grows with each new child and is not rebuilt.
    EXPECT_LT(tool.IndexedChildren(), std::size_t(3 * kItems));  // dropping the index each time walks 8 million
    EXPECT_EQ(tool.SelectNodes("/content")->Strings().size(), std::size_t(kItems));
    EXPECT_EQ(tool.GetNode("/content/v3999/@savevalue").Text(), "3999");
    EXPECT_EQ(tool.GetNode("/content/v7/@savevalue").Text(), "again");

    // A text written over an element frees its children; their names are gone
    // from the index and made afresh when written again.
    tool.SetValue("/content/v5/a/b", "deep");
    tool.SetValue("/content/v5/a[2]", "third");
    // Text written over v5 frees a and everything below it.
    tool.SetValue("/content/v5", "plain");
    EXPECT_FALSE(tool.NodeExists("/content/v5/a"));
    EXPECT_EQ(tool.GetNode("/content/v5").Text(), "plain");
    tool.SetValue("/content/v5/a/b", "new");
    EXPECT_EQ(tool.GetNode("/content/v5/a/b").Text(), "new");
    // Only one a is made again, so the a[1] from before does not return.
    EXPECT_FALSE(tool.NodeExists("/content/v5/a[1]"));
    tool.SetValue("/content/ns/@xmlns:q", "urn:q");  // made anew beside nothing: indexed too
    EXPECT_EQ(tool.GetNode("/content/ns/@xmlns:q").Text(), "urn:q");
}

TEST(XMLTool, LegacyEncodingsReadAndKept) {
    TempDir dir;
    writeFileBytes(dir / "big5.xml",
                   "<?xml version=\"1.0\" encoding=\"Big5\"?>\n<form><name>\xA4\xA4\xA4\xE5</name></form>\n");
    auto tool = TXMLTool::CreateFrom((dir / "big5.xml").string());
    // The declared encoding is used on reading, and the text comes out as UTF-8.
    EXPECT_EQ(tool->GetNode("/form/name").Text(), "中文");
    tool->SetValue("/form/more", "案件");
    tool->SaveToFile((dir / "out.xml").string());
    std::string bytes = readFileBytes(dir / "out.xml");
    // The saved file keeps the declared encoding, and both the old text and the new one are
    // written in it.
    EXPECT_NE(bytes.find("encoding=\"Big5\""), std::string::npos);
    EXPECT_NE(bytes.find("<name>\xA4\xA4\xA4\xE5</name>"), std::string::npos);
    EXPECT_NE(bytes.find("<more>\xAE\xD7\xA5\xF3</more>"), std::string::npos);
}

TEST(XMLTool, NamespacesByPrefix) {
    TXMLTool tool;
    tool.LoadFromXML("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"1\"><p:c>x</p:c><c>y</c></r>");
    // Namespace declarations are listed as attributes under their written names, prefixes
    // included.
    EXPECT_EQ(tool.SelectNodes("/r")->Strings(), (std::vector<std::string>{"@xmlns", "@xmlns:p", "@p:a", "p:c", "c"}));
    EXPECT_EQ(tool.GetNode("/r/@xmlns:p").Text(), "urn:p");
    EXPECT_TRUE(tool.IsAttribute("/r/@xmlns"));
    EXPECT_EQ(tool.GetNode("/r/p:c").Text(), "x");
    EXPECT_EQ(tool.GetNode("/r/@p:a").Text(), "1");
    tool.SetValue("/r/p:n", "new");
    EXPECT_EQ(tool.GetNode("/r/p:n").Text(), "new");
    tool.SetValue("/r/@xmlns:p", "urn:other");  // there already: nothing changes
    EXPECT_EQ(tool.GetNode("/r/@xmlns:p").Text(), "urn:p");
    // A new element can get a namespace declaration when it is created.
    tool.SetValue("/r/sub/@xmlns:q", "urn:q");
    EXPECT_EQ(tool.GetNode("/r/sub/@xmlns:q").Text(), "urn:q");
}
