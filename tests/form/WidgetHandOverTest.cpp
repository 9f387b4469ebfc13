/*
 * Checks that each helper of the form (tree, scan, import, scan options, viewers and pages) holds,
 * in every pointer field of its Widgets struct, the object whose Qt object name equals that
 * field's name. Each block below pairs the field names with the field values and passes them to
 * one template check. That check compares the list's length against the struct's size, then checks
 * each entry for null, for its name and for being distinct. A field added to a Widgets struct must
 * also be added to its block, or the size check fails.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QObject>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FormTestSupport.h"
#include "form/FormImport.h"
#include "form/FormPages.h"
#include "form/FormScan.h"
#include "form/FormScanOptions.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form::test {
namespace {

using Handed = std::vector<std::pair<std::string, const QObject*>>;

// `handed` pairs each field of `widgets` with its name. Every field is a
// pointer, so a list as long as the struct names each field once when its
// objects are distinct.
template <class Widgets>
void expectHandedUnderTheirOwnNames(const std::string& helper, const Widgets& widgets, const Handed& handed) {
    // With 8-byte pointers, FormScan's five entries give 5 * 8 = 40, which must equal
    // sizeof(FormScan::Widgets). A sixth field left off the list would make the struct 48 bytes
    // and fail here. A field listed twice in place of another keeps the count right, and the
    // distinctness check below catches that case.
    EXPECT_EQ(handed.size() * sizeof(QObject*), sizeof(Widgets)) << helper << ": a field is missing from the list";
    // Holds each address once, so two names bound to one object collapse into a single entry.
    std::set<const QObject*> distinct;
    // The loop runs in list order and reports every wrong entry, not only the first one.
    for (const auto& [name, object] : handed) {
        // A null field would make the objectName call below dereference null. ASSERT returns only
        // from this helper check, so the remaining helpers in the test are still checked.
        ASSERT_NE(object, nullptr) << helper << "." << name;
        // The object's name is converted to std::string so that it can be compared with the field
        // name. A widget of the right type handed under a neighbour's field, such as PM102 in
        // PM101's place, fails only here.
        EXPECT_EQ(object->objectName().toStdString(), name) << helper << "." << name << " holds another widget";
        // The insertion comes after the name check, so an object that fails on its name is still
        // counted for the duplicate test.
        distinct.insert(object);
    }
    // If one object appears under two names, the set comes out one short; for example, FormTree's
    // 12 entries would yield 11.
    EXPECT_EQ(distinct.size(), handed.size()) << helper << ": one widget under two names";
}

// A widget handed under another's name of the same type (`.PM101 = u.PM102`)
// compiles: each helper's widgets and menus are checked against their names.
TEST(WidgetHandOver, EveryHelperHoldsTheFormsWidgetsUnderTheirOwnNames) {
    // The fixture supplies the shell that the form is built in, and the fixture lives until the
    // end of the test.
    dokarscan::test::ShellFixture fx;
    // The form's accessors give each helper below, and each helper's widgets() returns the struct
    // under check.
    auto form = fx.makeForm();
    {
        // Each block has its own braces, so the name w can be rebound to a different Widgets type
        // in every block.
        const FormTree::Widgets& w = form->tree().widgets();
        // FormTree's list has 12 entries: the tree view, its popup menu and ten menu items.
        expectHandedUnderTheirOwnNames("FormTree", w,
                                       {{"TreeView1", w.TreeView1},
                                        {"PopupMenu1", w.PopupMenu1},
                                        {"PM101", w.PM101},
                                        {"PM102", w.PM102},
                                        {"PM103", w.PM103},
                                        {"PM104", w.PM104},
                                        {"PM106", w.PM106},
                                        {"PM107", w.PM107},
                                        {"PM108", w.PM108},
                                        {"PM109", w.PM109},
                                        {"PM110", w.PM110},
                                        {"PM111", w.PM111}});
    }
    {
        // FormScan's struct is checked the same way.
        const FormScan::Widgets& w = form->scan().widgets();
        // FormScan's list has five entries, which are three buttons and two check boxes.
        expectHandedUnderTheirOwnNames("FormScan", w,
                                       {{"NewScanBtn", w.NewScanBtn},
                                        {"AddScanBtn", w.AddScanBtn},
                                        {"SelectScanBtn", w.SelectScanBtn},
                                        {"CB1", w.CB1},
                                        {"ScanDuplexCB", w.ScanDuplexCB}});
    }
    {
        // The importer accessor returns FormImport.
        const FormImport::Widgets& w = form->importer().widgets();
        // FormImport's list has seven entries and includes both items of the AddCredit1RG group as
        // well as the group itself.
        expectHandedUnderTheirOwnNames("FormImport", w,
                                       {{"AttListBox", w.AttListBox},
                                        {"AddAttFileLB", w.AddAttFileLB},
                                        {"DelAttFileLB", w.DelAttFileLB},
                                        {"Panel5", w.Panel5},
                                        {"AddCredit1RG", w.AddCredit1RG},
                                        {"AddCredit1RG_0", w.AddCredit1RG_0},
                                        {"AddCredit1RG_1", w.AddCredit1RG_1}});
    }
    {
        // FormScanOptions gets the same check.
        const FormScanOptions::Widgets& w = form->scanOptions().widgets();
        // FormScanOptions has the shortest list, with four entries.
        expectHandedUnderTheirOwnNames("FormScanOptions", w,
                                       {{"OptionBtn", w.OptionBtn},
                                        {"SampleScanBtn", w.SampleScanBtn},
                                        {"ScanGrayCB", w.ScanGrayCB},
                                        {"SmoothCB", w.SmoothCB}});
    }
    {
        // FormViewers has the largest group of fields that are alike.
        const FormViewers::Widgets& w = form->viewers().widgets();
        // FormViewers' list has 44 entries: eight each of ISB, imgp and lb, seven FC entries, four
        // mode entries and nine others. It is laid out two to a row, so a skipped entry is easy to
        // miss by eye, but the size check still counts it.
        expectHandedUnderTheirOwnNames("FormViewers", w, {{"ISB1", w.ISB1},       {"ISB2", w.ISB2},
                                                          {"ISB3", w.ISB3},       {"ISB4", w.ISB4},
                                                          {"ISB5", w.ISB5},       {"ISB6", w.ISB6},
                                                          {"ISB7", w.ISB7},       {"ISB8", w.ISB8},
                                                          {"imgp1", w.imgp1},     {"imgp2", w.imgp2},
                                                          {"imgp3", w.imgp3},     {"imgp4", w.imgp4},
                                                          {"imgp5", w.imgp5},     {"imgp6", w.imgp6},
                                                          {"imgp7", w.imgp7},     {"imgp8", w.imgp8},
                                                          {"lb1", w.lb1},         {"lb2", w.lb2},
                                                          {"lb3", w.lb3},         {"lb4", w.lb4},
                                                          {"lb5", w.lb5},         {"lb6", w.lb6},
                                                          {"lb7", w.lb7},         {"lb8", w.lb8},
                                                          {"FC0", w.FC0},         {"FC1", w.FC1},
                                                          {"FC2", w.FC2},         {"FC3", w.FC3},
                                                          {"FC4", w.FC4},         {"FC5", w.FC5},
                                                          {"FC6", w.FC6},         {"PopupMenu2", w.PopupMenu2},
                                                          {"mode1", w.mode1},     {"mode2", w.mode2},
                                                          {"mode3", w.mode3},     {"mode4", w.mode4},
                                                          {"N51", w.N51},         {"ViewModeBtn", w.ViewModeBtn},
                                                          {"Panel9", w.Panel9},   {"Panel14", w.Panel14},
                                                          {"Panel21", w.Panel21}, {"Shape1", w.Shape1},
                                                          {"PageLV", w.PageLV},   {"ScrollBar1", w.ScrollBar1}});
    }
    {
        // FormPages holds two popup menus together with their items.
        const FormPages::Widgets& w = form->pages().widgets();
        // FormPages' list has 34 entries: four controls, PopupMenu5 with ten items, PopupMenu6
        // with five, N1, ten speed buttons and two image scroll boxes.
        expectHandedUnderTheirOwnNames("FormPages", w,
                                       {{"ScrollBox1", w.ScrollBox1},
                                        {"PrePageBtn", w.PrePageBtn},
                                        {"NextPageBtn", w.NextPageBtn},
                                        {"Edit1", w.Edit1},
                                        {"PopupMenu5", w.PopupMenu5},
                                        {"PM501", w.PM501},
                                        {"PM502", w.PM502},
                                        {"PM503", w.PM503},
                                        {"PM504", w.PM504},
                                        {"PM505", w.PM505},
                                        {"PM506", w.PM506},
                                        {"PM507", w.PM507},
                                        {"PM508", w.PM508},
                                        {"PM509", w.PM509},
                                        {"PM510", w.PM510},
                                        {"PopupMenu6", w.PopupMenu6},
                                        {"PM601", w.PM601},
                                        {"PM602", w.PM602},
                                        {"PM603", w.PM603},
                                        {"PM604", w.PM604},
                                        {"PM605", w.PM605},
                                        {"N1", w.N1},
                                        {"SpeedButton3", w.SpeedButton3},
                                        {"SpeedButton14", w.SpeedButton14},
                                        {"SpeedButton15", w.SpeedButton15},
                                        {"SpeedButton16", w.SpeedButton16},
                                        {"SpeedButton17", w.SpeedButton17},
                                        {"SpeedButton18", w.SpeedButton18},
                                        {"SpeedButton19", w.SpeedButton19},
                                        {"SpeedButton20", w.SpeedButton20},
                                        {"SpeedButton21", w.SpeedButton21},
                                        {"SpeedButton22", w.SpeedButton22},
                                        {"ImageScrollBox1", w.ImageScrollBox1},
                                        {"ISB_BW", w.ISB_BW}});
    }
}

}  // namespace
}  // namespace dokarscan::form::test
