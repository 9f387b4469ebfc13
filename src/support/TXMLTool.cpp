/*
 * Loads XML from a file or a text through a guarded libxml2 parse and expands the document's own
 * entities once into plain text, within a budget. Callers then address nodes by slash paths, with
 * "@name" for attributes and "name[n]" for the n-th element of that name. Paths resolve against a
 * current path that a "//" sets. walk follows the steps and, when forced, creates missing elements
 * and attributes. children_ indexes each parent's element children by qualified name and must
 * track every insertion and removal, while cache_ keeps SelectNodes lists until a value changes or
 * a document is loaded. When raiseErrors_ is off, loading, getting and setting swallow their
 * errors.
 */
#include "support/TXMLTool.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "support/AtomicFile.h"
#include "support/StringHelpers.h"
#include "support/TextCodec.h"
#include "support/XmlParseGuard.h"

namespace dokarscan::support {

namespace {

const char* const kMissingNode = "Node 不存在.";

// The pointer stays valid only while `s` lives and is unchanged.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
// A null libxml string gives the empty text.
std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// Unlike TrimBlanks of StringHelpers, this also strips tabs, CR and LF.
std::string trimBlanks(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Texts handed to libxml2 must be UTF-8; anything else is cleaned rather than refused.
std::string utf8(std::string_view s) {
    return xmlCheckUTF8(X(std::string(s))) ? std::string(s) : TextCodec::convert(s, "UTF-8", "UTF-8", true);
}

// Matches "xmlns" itself or any name starting with "xmlns:"; rfind at 0 is a starts-with test.
bool isDeclarationName(const std::string& name) { return name == "xmlns" || name.rfind("xmlns:", 0) == 0; }

// An element or attribute in a prefixed namespace is named "p:local"; one in a default namespace
// or in none keeps its bare name.
std::string qualifiedName(xmlNodePtr n) {
    if (n->ns && n->ns->prefix) return str(n->ns->prefix) + ":" + str(n->name);
    return str(n->name);
}

// "name[n]" gives name and n (0 when n is not a number); false without brackets.
bool splitIndexedStep(const std::string& step, std::string& name, int& n) {
    // The last '[' is used, so "a[1][2]" gives name "a[1]" and 2. "item[2]" gives "item" and 2,
    // and "item[x]" or "item[-1]" gives "item" and 0 while still returning true.
    std::size_t lb = step.rfind('[');
    if (step.empty() || step.back() != ']' || lb == std::string::npos) return false;
    name = step.substr(0, lb);
    std::string_view digits(step.data() + lb + 1, step.size() - lb - 2);
    n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || n < 0) n = 0;
    return true;
}

// An attribute name without its trailing bracketed parts.
std::string withoutBrackets(std::string name) {
    while (!name.empty() && name.back() == ']' && name.rfind('[') != std::string::npos) name.erase(name.rfind('['));
    // "a[1][2]" becomes "a" and "a" stays "a".
    return name;
}

// A node that is not an element has no attributes, so the result is empty. A declaration name is
// looked up among the element's own declarations, and when none matches the search goes on among
// the attributes by qualified name.
TXMLToolNode findAttribute(xmlNodePtr el, const std::string& name) {
    if (el->type != XML_ELEMENT_NODE) return {};
    if (isDeclarationName(name)) {
        // "xmlns:p" gives "p". "xmlns" gives "", which matches a default declaration because str
        // turns its null prefix into "".
        std::string prefix = name == "xmlns" ? "" : name.substr(6);
        for (xmlNsPtr ns = el->nsDef; ns; ns = ns->next)
            if (str(ns->prefix) == prefix) return TXMLToolNode(ns);
    }
    for (xmlAttrPtr a = el->properties; a; a = a->next)
        if (qualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return TXMLToolNode(reinterpret_cast<xmlNodePtr>(a));
    return {};
}

// xmlValidateQName returns 0 for a valid name, prefixed names included.
void requireValidName(const std::string& name) {
    if (name.empty() || xmlValidateQName(X(name), 0) != 0)
        throw XMLToolError("\"" + name + "\" is not a valid XML name");
}

// The namespace a new node named `name` belongs to: its prefix's declaration in
// scope, or for an element without prefix the default namespace in scope.
xmlNsPtr namespaceFor(xmlDocPtr doc, xmlNodePtr parent, const std::string& name, bool element, std::string& local) {
    // A name without a colon puts an element into the default namespace in scope, and puts an
    // attribute into no namespace.
    std::size_t colon = name.find(':');
    if (colon == std::string::npos) {
        local = name;
        return element ? xmlSearchNs(doc, parent, nullptr) : nullptr;
    }
    xmlNsPtr ns = xmlSearchNs(doc, parent, X(name.substr(0, colon)));
    local = ns ? name.substr(colon + 1) : name;  // an undeclared prefix stays part of the name
    return ns;
}

// The element passes into the tree or, when the document already has a root, is freed before the
// throw, so the caller never owns it afterwards.
xmlNodePtr appendElement(xmlDocPtr doc, xmlNodePtr parent, xmlNodePtr el) {
    if (parent->type == XML_DOCUMENT_NODE) {
        if (xmlDocGetRootElement(doc)) {
            xmlFreeNode(el);
            throw XMLToolError("a document has only one root element");
        }
        xmlDocSetRootElement(doc, el);
        return el;
    }
    return xmlAddChild(parent, el);
}

xmlNodePtr createElement(xmlDocPtr doc, xmlNodePtr parent, const std::string& name) {
    requireValidName(name);
    std::string local;
    // Under the document node no namespace is searched and the name is taken whole.
    xmlNsPtr ns = parent->type == XML_ELEMENT_NODE ? namespaceFor(doc, parent, name, true, local) : nullptr;
    if (parent->type != XML_ELEMENT_NODE) local = name;
    return appendElement(doc, parent, xmlNewDocNode(doc, ns, X(local), nullptr));
}

xmlNodePtr setAttribute(xmlDocPtr doc, xmlNodePtr el, const std::string& name, const std::string& value) {
    if (el->type != XML_ELEMENT_NODE) throw XMLToolError("only an element holds attributes");
    // An existing match keeps its namespace and local name and gets only the new value; only a
    // match that has a raw node is updated here.
    if (TXMLToolNode found = findAttribute(el, name); found && found.Raw()) {
        xmlNodePtr a = found.Raw();
        return reinterpret_cast<xmlNodePtr>(xmlSetNsProp(el, a->ns, a->name, X(value)));
    }
    // New declarations are made only through setValue, which builds a new element for them.
    if (isDeclarationName(name)) throw XMLToolError("a namespace declaration is only made by setting its value");
    requireValidName(name);
    std::string local;
    xmlNsPtr ns = namespaceFor(doc, el, name, false, local);
    return reinterpret_cast<xmlNodePtr>(xmlSetNsProp(el, ns, X(local), X(value)));
}

// Lists declarations as "@xmlns" or "@xmlns:p", then attributes as "@name", then element and
// processing-instruction children. From the second namesake on, a child gets "[k]": three <a>
// children give "a", "a[1]" and "a[2]", the same indexes childAt uses. Text and comments are left
// out.
std::vector<std::string> childNames(const TXMLToolNode& node) {
    std::vector<std::string> names;
    if (!node || node.IsAttribute()) return names;
    xmlNodePtr n = node.Raw();
    if (n->type == XML_ELEMENT_NODE) {
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
            names.push_back(ns->prefix ? std::string("@xmlns:").append(str(ns->prefix)) : "@xmlns");
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            names.push_back(std::string("@").append(qualifiedName(reinterpret_cast<xmlNodePtr>(a))));
    }
    std::map<std::string, int> seen;
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE && c->type != XML_PI_NODE) continue;
        std::string name = c->type == XML_ELEMENT_NODE ? qualifiedName(c) : str(c->name);
        // k is the count before this child, so the first namesake gets 0.
        int k = seen[name]++;
        names.push_back(k == 0 ? name : name + "[" + std::to_string(k) + "]");
    }
    return names;
}

// Entities are expanded once, right after parsing, into plain text; reading an
// attribute or a text later costs no more than its own length. The expansion
// has a budget so that a small file cannot stand for gigabytes of text.
constexpr std::size_t kMaxEntityText = 4 * 1024 * 1024;
// The limits come from XmlParseGuard, so the parse and the later expansion stop at the same depth
// with the same message.
constexpr int kMaxEntityDepth = XmlParseGuard::kMaxEntityDepth;
constexpr const char* kTooDeep = XmlParseGuard::kTooDeep;

// Walks one parsed document and replaces entity references with text. A single used_ counter
// charges entity text across the whole walk.
class EntityExpander {
public:
    explicit EntityExpander(xmlDocPtr doc) : doc_(doc) {}

    // The text of a node list with its entity references expanded.
    std::string textOf(xmlNodePtr list, int depth) {
        std::string out;
        append(list, out, depth);
        return out;
    }

    // Replaces every entity reference under the document's root element, in
    // attribute values and in element content, by a text node.
    void expandAll() {
        // Only the tree under the root element is visited; nodes outside it keep their references.
        xmlNodePtr root = xmlDocGetRootElement(doc_);
        for (xmlNodePtr n = root; n;) {
            if (n->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr a = n->properties; a; a = a->next)
                    if (holdsReference(a->children)) replaceChildren(reinterpret_cast<xmlNodePtr>(a));
            }
            // The reference becomes a single text node, which has no children, so the walk goes on
            // with its next sibling.
            if (n->type == XML_ENTITY_REF_NODE) {
                std::string text;
                reference(n, text, 0);
                // The budget keeps the text far below INT_MAX, so the cast cannot overflow.
                xmlNodePtr t = xmlNewDocTextLen(doc_, X(text), static_cast<int>(text.size()));
                if (!t) throw std::bad_alloc();
                // xmlReplaceNode only unlinks `n`, so it is freed here.
                xmlReplaceNode(n, t);
                xmlFreeNode(n);
                n = t;
            }
            // Depth first; entity references have no children of their own here.
            if (n->type == XML_ELEMENT_NODE && n->children) {
                n = n->children;
                continue;
            }
            while (n && n != root && !n->next) n = n->parent;
            n = n && n != root ? n->next : nullptr;
        }
    }

private:
    static bool holdsReference(xmlNodePtr list) {
        for (xmlNodePtr c = list; c; c = c->next)
            if (c->type == XML_ENTITY_REF_NODE) return true;
        return false;
    }

    void replaceChildren(xmlNodePtr attr) {
        // The text is read before the old list is freed, since textOf walks that list.
        const std::string text = textOf(attr->children, 0);
        xmlFreeNodeList(attr->children);
        // The pointers are cleared so that xmlAddChild does not touch the freed list.
        attr->children = attr->last = nullptr;
        xmlNodePtr t = xmlNewDocTextLen(doc_, X(text), static_cast<int>(text.size()));
        if (!t) throw std::bad_alloc();
        xmlAddChild(attr, t);
    }

    // Only text from inside an entity counts against the budget, and the counter is never reset.
    // An entity of 1,000 characters referenced 5,000 times adds 5,000,000, which is above
    // 4,194,304, so the expansion throws.
    void add(std::string& out, const char* text, std::size_t size, bool fromEntity) {
        if (fromEntity) {
            used_ += size;
            if (used_ > kMaxEntityText)
                throw XMLToolError("the entities of the XML document expand beyond " + std::to_string(kMaxEntityText) +
                                   " characters");
        }
        out.append(text, size);
    }

    void append(xmlNodePtr list, std::string& out, int depth) {
        for (xmlNodePtr c = list; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                // depth above 0 means the text comes from an entity's replacement.
                if (c->content) add(out, reinterpret_cast<const char*>(c->content), xmlStrlen(c->content), depth > 0);
            } else if (c->type == XML_ENTITY_REF_NODE) {
                reference(c, out, depth);
            } else if (c->type == XML_ELEMENT_NODE) {
                // Inside an entity's replacement an element gives only its text, so its markup is
                // dropped.
                append(c->children, out, depth);
            }
        }
    }

    void reference(xmlNodePtr ref, std::string& out, int depth) {
        // The depth is checked before the lookup, so a self-referencing entity stops at the limit.
        if (depth >= kMaxEntityDepth) throw XMLToolError(kTooDeep);
        xmlEntityPtr ent = xmlGetDocEntity(doc_, ref->name);
        // An undeclared entity adds nothing.
        if (!ent) return;
        // Predefined entities such as &amp; are not charged against the budget.
        if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
            if (ent->content) add(out, reinterpret_cast<const char*>(ent->content), xmlStrlen(ent->content), false);
            return;
        }
        // Only entities of the document itself: nothing is fetched from outside.
        if (ent->etype != XML_INTERNAL_GENERAL_ENTITY) return;
        // Uses the parsed content when the parser built it; otherwise the raw content is turned
        // into a node list here and freed whether or not the walk throws.
        if (ent->children) {
            append(ent->children, out, depth + 1);
        } else if (ent->content) {
            xmlNodePtr list = xmlStringGetNodeList(doc_, ent->content);
            try {
                append(list, out, depth + 1);
            } catch (...) {
                xmlFreeNodeList(list);
                throw;
            }
            xmlFreeNodeList(list);
        }
    }

    xmlDocPtr doc_;
    // The number of entity characters added so far in the whole document.
    std::size_t used_ = 0;
};

}  // namespace

// self_ points back at this tool and is handed out only as a weak_ptr, so node lists can ask the
// tool while it lives.
TXMLTool::TXMLTool() : self_(std::make_shared<TXMLTool*>(this)) { Clear(); }

// Lists that outlive the tool then find a null pointer and answer false.
TXMLTool::~TXMLTool() { *self_ = nullptr; }

// Text that starts, after trimming, with exactly "<xml " is parsed as XML; anything else is taken
// as a path. A missing path leaves an empty document and raises no error.
std::unique_ptr<TXMLTool> TXMLTool::CreateFrom(const std::string& fileOrXml) {
    auto tool = std::make_unique<TXMLTool>();
    if (trimBlanks(fileOrXml).rfind("<xml ", 0) == 0) {
        tool->LoadFromXML(fileOrXml);
    } else {
        std::error_code ec;
        // The error_code overload reports a failing lookup instead of throwing.
        if (!fileOrXml.empty() && std::filesystem::exists(fileOrXml, ec)) tool->LoadFromFile(fileOrXml);
    }
    return tool;
}

// Starts an empty standalone document of version 1.0 and drops both indexes, since they point into
// the old tree; reset frees the old document.
void TXMLTool::Clear() {
    cache_.clear();
    children_.clear();
    indexedChildren_ = 0;
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d) throw std::bad_alloc();
    d->standalone = 1;
    // This encoding is what SaveToFile writes in until a loaded document brings its own.
    d->encoding = xmlStrdup(BAD_CAST "UTF-8");
    doc_.reset(d);
}

void TXMLTool::parse(const std::string& bytes, const std::string& url, const char* encoding) {
    // libxml2 takes the length as an int.
    if (bytes.size() > INT_MAX) throw XMLToolError("the XML document is too large");
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw std::bad_alloc();
    // The guard is attached before the read so that it sees the whole parse.
    XmlParseGuard guard(bytes);
    guard.attach(ctxt.get());
    // No network, no DTD loading, no entity substitution: a document cannot reach
    // out of the file it is in.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr d = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                    url.empty() ? nullptr : url.c_str(), encoding, options);
    // A refusal by the guard wins over the parser's result, even when a document was built.
    if (!guard.refusal().empty()) {
        xmlFreeDoc(d);
        throw XMLToolError(guard.refusal());
    }
    if (!d) {
        xmlErrorPtr e = xmlCtxtGetLastError(ctxt.get());
        std::string reason = e && e->message ? trimBlanks(e->message) : "not well-formed";
        // The parser reports a loop for entities nested deeper than it follows
        // and for entities that expand too much as well.
        if (e && e->code == XML_ERR_ENTITY_LOOP) reason = guard.entityFailure();
        if (e && e->line > 0) reason += " (line " + std::to_string(e->line) + ")";
        throw XMLToolError("cannot read the XML document: " + reason);
    }
    // Held in a unique_ptr so that a throwing expansion frees it and leaves the empty document
    // from Clear in place.
    std::unique_ptr<xmlDoc, DocDeleter> parsed(d);
    EntityExpander(d).expandAll();
    doc_ = std::move(parsed);
    // The child index pointed into the previous tree.
    children_.clear();
    indexedChildren_ = 0;
}

// On failure the empty document from Clear stays, and the error is rethrown only when raiseErrors_
// is set.
void TXMLTool::LoadFromFile(const std::string& fileName) {
    try {
        Clear();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec))
            throw XMLToolError("File \"" + fileName + "\" not exists.");
        std::ifstream in(fileName, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stream that could not be opened is failed without eof; a normal read to the end is not
        // a failure.
        if (!in && !in.eof()) throw XMLToolError("cannot read \"" + fileName + "\"");
        parse(bytes, fileName, nullptr);
    } catch (const std::exception&) {
        if (raiseErrors_) throw;
    }
}

void TXMLTool::LoadFromXML(const std::string& xml) {
    try {
        Clear();
        // The text is read as UTF-8 whatever its declaration says.
        parse(xml, {}, "UTF-8");
    } catch (const std::exception&) {
        if (raiseErrors_) throw;
    }
}

void TXMLTool::SaveToFile(const std::string& fileName) {
    const char* encoding = doc_->encoding ? reinterpret_cast<const char*>(doc_->encoding) : "UTF-8";
    xmlChar* mem = nullptr;
    int size = 0;
    // Indentation is set through libxml2's process-wide globals, so they are restored right after
    // the dump.
    const char* oldIndent = xmlTreeIndentString;
    int oldIndentOutput = xmlIndentTreeOutput;
    xmlTreeIndentString = "\t";
    xmlIndentTreeOutput = 1;
    xmlDocDumpFormatMemoryEnc(doc_.get(), &mem, &size, encoding, 1);
    xmlTreeIndentString = oldIndent;
    xmlIndentTreeOutput = oldIndentOutput;
    // No buffer means libxml2 could not write the document in that encoding.
    if (!mem) throw XMLToolError("cannot write the XML document in the encoding \"" + std::string(encoding) + "\"");
    std::string bytes(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    try {
        writeFileAtomically(fileName, bytes);
    } catch (const std::exception& e) {
        // Errors of the atomic write keep their message but become XMLToolError.
        throw XMLToolError(e.what());
    }
}

// Makes the path absolute against currentPath_ and removes "/../" steps. With currentPath_ "/a/b",
// "c" gives "/a/b/c" and "/a/b/../c" gives "/a/c"; a leading "/../x" gives "/x".
std::string TXMLTool::ResolvePath(const std::string& path) {
    std::string p;
    if (path.empty())
        p = currentPath_;
    else if (path[0] == '/')
        p = path;
    else
        p = currentPath_.empty() ? "/" + path : currentPath_ + "/" + path;

    for (std::size_t at; (at = p.find("/../")) != std::string::npos;) {
        if (at == 0) {
            p.erase(0, 3);
        } else {
            std::size_t stepStart = p.rfind('/', at - 1);
            // In "/a/b/../c" the step starts at 2 and 5 characters, "/b/..", are erased.
            p.erase(stepStart, at + 3 - stepStart);
        }
    }
    // The first "//" sets currentPath_ to what precedes it, without a trailing "@attr" step, so
    // every caller of ResolvePath can move it. "/r/s//t" sets "/r/s" and gives "/r/s/t".
    if (std::size_t mark = p.find("//"); mark != std::string::npos) {
        std::string current = p.substr(0, mark);
        std::size_t lastSlash = current.rfind('/');
        if (lastSlash != std::string::npos && current.compare(lastSlash + 1, 1, "@") == 0) current.erase(lastSlash);
        currentPath_ = current;
        p = ReplaceAll(p, "//", "/");
    }
    // A trailing slash is dropped, except when the path is "/" alone.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Starts at the document node and follows trimmed steps; an empty step ends the walk. An attribute
// step tries the name and then drops trailing bracket groups one by one. An element step tries the
// whole step and then "name[n]". With force, a missing attribute is created empty, and namesakes
// are created until index n exists: "item[2]" with one existing item adds two more.
TXMLToolNode TXMLTool::walk(const std::string& resolved, bool force) {
    xmlDocPtr doc = doc_.get();
    TXMLToolNode current(reinterpret_cast<xmlNodePtr>(doc));
    std::string_view rest(resolved);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string step = trimBlanks(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty()) break;
        // An attribute has no children to step into.
        if (current.IsAttribute()) throw XMLToolError(kMissingNode);
        xmlNodePtr node = current.Raw();

        TXMLToolNode found;
        if (step[0] == '@') {
            std::string name = step.substr(1);
            found = findAttribute(node, name);
            while (!found && !name.empty() && name.back() == ']' && name.rfind('[') != std::string::npos) {
                name.erase(name.rfind('['));
                found = findAttribute(node, name);
            }
            if (!found && force) found = TXMLToolNode(setAttribute(doc, node, utf8(name), ""));
        } else {
            std::string name = step;
            int index = 0;
            // The whole step is tried first, so a name whose brackets are part of it is still
            // found.
            xmlNodePtr child = childAt(node, step, 0);
            if (!child && splitIndexedStep(step, name, index)) child = childAt(node, name, index);
            if (!child && force) {
                std::string clean = utf8(name);
                for (auto have = namesakes(node, clean).size(); have <= static_cast<std::size_t>(index); ++have)
                    indexChild(node, createElement(doc, node, clean));
                // childAt has already indexed `node`, so indexChild recorded every new element and
                // this lookup finds it.
                child = childAt(node, clean, index);
            }
            if (child) found = TXMLToolNode(child);
        }
        if (!found) throw XMLToolError(kMissingNode);
        current = found;
    }
    return current;
}

// The first call for a parent scans its children once and groups the elements by qualified name;
// indexedChildren_ counts every node scanned. The returned reference stays valid until children_
// changes.
const std::vector<xmlNodePtr>& TXMLTool::namesakes(xmlNodePtr parent, const std::string& name) {
    static const std::vector<xmlNodePtr> none;
    auto [it, fresh] = children_.try_emplace(parent);
    if (fresh)  // the children are walked once, then looked up by name
        for (xmlNodePtr c = parent->children; c; c = c->next) {
            ++indexedChildren_;
            if (c->type == XML_ELEMENT_NODE) it->second[qualifiedName(c)].push_back(c);
        }
    const auto found = it->second.find(name);
    return found == it->second.end() ? none : found->second;
}

void TXMLTool::indexChild(xmlNodePtr parent, xmlNodePtr child) {
    // A parent not indexed yet finds the child when it is walked.
    if (auto it = children_.find(parent); it != children_.end()) it->second[qualifiedName(child)].push_back(child);
}

void TXMLTool::forgetChildren(xmlNodePtr node) {
    // The index of every element below `node`, which is about to be freed.
    std::vector<xmlNodePtr> pending{node};
    while (!pending.empty()) {
        xmlNodePtr n = pending.back();
        pending.pop_back();
        children_.erase(n);
        for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) pending.push_back(c);
    }
}

// An index outside the namesakes gives null.
xmlNodePtr TXMLTool::childAt(xmlNodePtr parent, const std::string& name, int index) {
    const std::vector<xmlNodePtr>& v = namesakes(parent, name);
    return index >= 0 && static_cast<std::size_t>(index) < v.size() ? v[static_cast<std::size_t>(index)] : nullptr;
}

// Adds the resolved path to any error's message.
TXMLToolNode TXMLTool::findNode(const std::string& resolved, bool force) {
    try {
        return walk(resolved, force);
    } catch (const std::exception& e) {
        throw XMLToolError("讀取 XML Node \"" + resolved + "\" 時發生錯誤: \r" + e.what());
    }
}

// Never creates nodes and never throws, but a "//" in the path still moves currentPath_.
bool TXMLTool::NodeExists(const std::string& path) {
    try {
        return static_cast<bool>(walk(ResolvePath(path), false));
    } catch (const std::exception&) {
        return false;
    }
}

bool TXMLTool::IsAttribute(const std::string& path) {
    try {
        return walk(ResolvePath(path), false).IsAttribute();
    } catch (const std::exception&) {
        return false;
    }
}

// Missing nodes along the path are created.
TXMLToolNode TXMLTool::GetNode(const std::string& path) {
    try {
        return findNode(ResolvePath(path), true);
    } catch (const std::exception&) {
        if (raiseErrors_) throw;
        return {};
    }
}

void TXMLTool::SetValue(const std::string& path, std::string_view value) {
    try {
        setValue(path, value);
    } catch (const std::exception&) {
        if (raiseErrors_) throw;
    }
}

// The number is stored as its decimal text.
void TXMLTool::SetValue(const std::string& path, long long value) { SetValue(path, std::to_string(value)); }

// Handles three cases: element text, an attribute, or a namespace declaration. Any change clears
// the SelectNodes cache.
void TXMLTool::setValue(const std::string& path, std::string_view rawValue) {
    cache_.clear();
    const std::string value = utf8(rawValue);
    const std::string resolved = ResolvePath(path);
    std::size_t slash = resolved.rfind('/');
    std::string last = trimBlanks(slash == std::string::npos ? resolved : resolved.substr(slash + 1));
    std::string parentPath = slash == std::string::npos || slash == 0 ? "/" : resolved.substr(0, slash);

    if (last.empty() || last[0] != '@') {
        TXMLToolNode node = findNode(resolved, true);
        if (!node.IsElement()) throw XMLToolError("\"" + resolved + "\" is not an element and holds no text");
        // Setting the content frees the element's children, so their index entries go first to
        // avoid pointing at freed nodes.
        forgetChildren(node.Raw());
        xmlNodeSetContent(node.Raw(), nullptr);
        xmlNodeAddContentLen(node.Raw(), X(value), static_cast<int>(value.size()));
        return;
    }

    // "@a[1]" gives "a".
    std::string name = withoutBrackets(last.substr(1));
    if (!isDeclarationName(name)) {
        // The parent element is created when it is missing.
        TXMLToolNode parent = findNode(parentPath, true);
        setAttribute(doc_.get(), parent.Raw(), utf8(name), value);
        return;
    }

    // A namespace declaration cannot be added to an element already made: the
    // element is made anew in that namespace, beside the old one.
    if (NodeExists(resolved)) return;
    std::size_t parentSlash = parentPath.rfind('/');
    std::string parentStep =
        trimBlanks(parentSlash == std::string::npos ? parentPath : parentPath.substr(parentSlash + 1));
    std::string grandPath =
        parentSlash == std::string::npos || parentSlash == 0 ? "/" : parentPath.substr(0, parentSlash);
    std::string elementName = parentStep;
    int index = 0;
    // The index is only stripped from the step; the new element is always appended.
    splitIndexedStep(parentStep, elementName, index);
    elementName = utf8(elementName);
    requireValidName(elementName);
    TXMLToolNode grand = findNode(grandPath, true);
    if (grand.IsAttribute()) throw XMLToolError("\"" + grandPath + "\" is an attribute");

    // For "/root/p:item/@xmlns:p" the new element is <p:item> holding the declaration and lying in
    // that namespace. With "@xmlns" an unprefixed element goes into the new default namespace.
    std::string prefix = name == "xmlns" ? "" : name.substr(6);
    std::size_t colon = elementName.find(':');
    std::string elementPrefix = colon == std::string::npos ? "" : elementName.substr(0, colon);
    bool inNamespace = elementPrefix == prefix;
    std::string local = inNamespace && colon != std::string::npos ? elementName.substr(colon + 1) : elementName;
    xmlNodePtr el = xmlNewDocNode(doc_.get(), nullptr, X(local), nullptr);
    xmlNsPtr ns = xmlNewNs(el, X(value), prefix.empty() ? nullptr : X(prefix));
    if (ns && inNamespace) xmlSetNs(el, ns);
    // Keeps the grandparent's index in step with the new child.
    indexChild(grand.Raw(), appendElement(doc_.get(), grand.Raw(), el));
}

std::shared_ptr<TXMLToolNodeList> TXMLTool::SelectNodes(const std::string& path) {
    std::string key = path;
    // Paths with and without a trailing slash share one list.
    if (key.empty() || key.back() != '/') key += '/';
    // The cache key ignores ASCII case, so "/A" and "/a" share an entry.
    std::string folded = AsciiLower(key);
    if (auto it = cache_.find(folded); it != cache_.end()) return it->second;
    // The list asks the document while the tool lives, and never keeps it alive.
    auto isAttribute = [owner = std::weak_ptr<TXMLTool*>(self_)](const std::string& at) {
        auto tool = owner.lock();
        return tool && *tool && (*tool)->IsAttribute(at);
    };
    auto list = std::make_shared<TXMLToolNodeList>(std::move(isAttribute), key);
    // The list is cached before it is filled, so a failed walk leaves an empty list cached until
    // the next value change or load.
    cache_[folded] = list;
    try {
        // Nothing is created here, and an attribute gives an empty list.
        TXMLToolNode node = findNode(ResolvePath(key), false);
        if (!node.IsAttribute()) list->fill(childNames(node));
    } catch (const std::exception&) {
        if (raiseErrors_) throw;
    }
    return list;
}

}  // namespace dokarscan::support
