// The kit's windows as Qt's accessibility bridge hands them to AT-SPI: the combo's drop-down read
// as a list of list items named as the combo, each move of its current row told as focus and
// selection, opening and closing told as the expanded state alone, label text told as text, and
// shown controls announced as created (never by the reorder event, whose AT-SPI signal is
// malformed). Events are caught where the bridge would take them (an update handler).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "input_router.h"
#include "kit_test_support.h"
#include "qt_accessible.h"

namespace {

using kittest::RecordingWindow;

struct Event {
  QAccessible::Event type;
  std::string name;
  QAccessible::Role role;
  QAccessible::State changed;  // state changes only
};

std::vector<Event>* recorded = nullptr;

QWidget* Widget(kittest::Surface surface) { return static_cast<QWidget*>(surface.handle); }

void Record(QAccessibleEvent* event) {
  if (!recorded) return;
  QAccessibleInterface* iface = event->accessibleInterface();
  Event e{event->type(),
          iface ? iface->text(QAccessible::Name).toStdString() : std::string(),
          iface ? iface->role() : QAccessible::NoRole,
          {}};
  if (event->type() == QAccessible::StateChanged)
    e.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
  recorded->push_back(e);
}

class QtAccessible : public ::testing::Test {
 protected:
  void SetUp() override {
    kittest::UseFixtureSkin();
    ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
    kit::detail::CatchAccessEvents(Record);
    recorded = &events;
  }
  void TearDown() override {
    recorded = nullptr;
    kit::detail::CatchAccessEvents(nullptr);
    window.DestroyWindow();
  }
  kit::PaintManager& Manager() { return window.GetPaintManager(); }
  std::vector<Event> Of(QAccessible::Event type) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.type == type) out.push_back(e);
    return out;
  }
  RecordingWindow window;
  std::vector<Event> events;
};

std::unique_ptr<kit::ListLabelElement> Entry(const char16_t* text) {
  auto e = std::make_unique<kit::ListLabelElement>();
  e->SetText(text);
  return e;
}

TEST_F(QtAccessible, TheDropDownIsAListAReaderFollows) {
  auto* combo = Manager().Find<kit::Combo>(u"Version");
  combo->SetAccName(u"购买版本");
  combo->Add(Entry(u"豪华版"));
  combo->Add(Entry(u"至尊版"));
  combo->SelectItem(1);
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  ASSERT_TRUE(Manager().Input().SetFocus(combo));
  const kittest::Surface host = kittest::SurfaceOf(window);
  // The combo's own tree holds no entries: they are the drop-down's.
  QAccessibleInterface* comboIface = nullptr;
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(Widget(host));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(QAccessible::Name).toStdString(), "Fixture") << "the caption it shows";
  for (int i = 0; i < top->childCount(); ++i)
    if (top->child(i)->role() == QAccessible::ComboBox) comboIface = top->child(i);
  ASSERT_NE(comboIface, nullptr);
  EXPECT_EQ(comboIface->childCount(), 0);

  events.clear();
  kittest::KeyClick(host, kittest::NamedKey::F4);
  ASSERT_TRUE(combo->IsDroppedDown());
  const kittest::Surface popup = kittest::ActivePopup();
  ASSERT_TRUE(popup);
  QAccessibleInterface* drop = QAccessible::queryAccessibleInterface(Widget(popup));
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->text(QAccessible::Name).toStdString(), "购买版本");
  ASSERT_EQ(drop->childCount(), 1);
  QAccessibleInterface* list = drop->child(0);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name).toStdString(), "购买版本");
  ASSERT_EQ(list->childCount(), 3);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* item = list->child(i);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_FALSE(item->rect().isEmpty()) << "an entry with no place on the screen";
    names.push_back(item->text(QAccessible::Name).toStdString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Basic", "豪华版", "至尊版"}));
  // It opens on the chosen entry, focused and selected, and the combo says it expanded, alone.
  EXPECT_TRUE(list->child(1)->state().focused);
  EXPECT_TRUE(list->child(1)->state().selected);
  EXPECT_FALSE(list->child(0)->state().selected);
  std::vector<Event> states = Of(QAccessible::StateChanged);
  ASSERT_FALSE(states.empty());
  const Event& expanded = states.back();
  EXPECT_EQ(expanded.role, QAccessible::ComboBox);
  EXPECT_TRUE(expanded.changed.expanded && expanded.changed.collapsed);
  EXPECT_FALSE(expanded.changed.focused || expanded.changed.selected || expanded.changed.disabled);
  EXPECT_TRUE(comboIface->state().expanded);
  std::vector<Event> focus = Of(QAccessible::Focus);
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back().name, "豪华版");

  // Each arrow key: the new row takes the focus and both rows tell their selection.
  events.clear();
  kittest::KeyClick(popup, kittest::NamedKey::Down);
  focus = Of(QAccessible::Focus);
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].name, "至尊版");
  EXPECT_EQ(focus[0].role, QAccessible::ListItem);
  ASSERT_EQ(Of(QAccessible::SelectionRemove).size(), 1u);
  EXPECT_EQ(Of(QAccessible::SelectionRemove)[0].name, "豪华版");
  ASSERT_EQ(Of(QAccessible::SelectionAdd).size(), 1u);
  EXPECT_EQ(Of(QAccessible::SelectionAdd)[0].name, "至尊版");
  EXPECT_TRUE(list->child(2)->state().selected);
  EXPECT_FALSE(list->child(1)->state().selected);

  // Enter picks it: the combo collapses (alone again) and its focus is told with its new value.
  events.clear();
  kittest::KeyClick(popup, kittest::NamedKey::Enter);
  EXPECT_FALSE(combo->IsDroppedDown());
  EXPECT_EQ(combo->GetCurSel(), 2);
  bool collapsed = false;
  for (const Event& e : Of(QAccessible::StateChanged))
    if (e.role == QAccessible::ComboBox && e.changed.collapsed && !e.changed.focused)
      collapsed = true;
  EXPECT_TRUE(collapsed);
  EXPECT_FALSE(comboIface->state().expanded);
  focus = Of(QAccessible::Focus);
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back().role, QAccessible::ComboBox);
}

TEST_F(QtAccessible, TextIsToldAsTextAndShownControlsAsCreated) {
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(0);
  window.ShowWindow(true);
  kit::Control* price = Manager().FindControl(u"Price");
  price->SetAccName(u"价格");
  QAccessibleInterface* top =
      QAccessible::queryAccessibleInterface(Widget(kittest::SurfaceOf(window)));
  ASSERT_NE(top, nullptr);
  // A listener looks at the page (so it hears of what it knows).
  for (int i = 0; i < top->childCount(); ++i) top->child(i);
  events.clear();
  price->SetText(u"49.90");
  price->SetText(u"68.00");
  const std::vector<Event> updates = Of(QAccessible::TextUpdated);
  EXPECT_EQ(updates.size(), 2u) << "a label's value change is told as text";
  EXPECT_TRUE(Of(QAccessible::ValueChanged).empty())
      << "a value event for a label without a value interface is dropped by the bridge";

  events.clear();
  Manager().Find<kit::TabLayout>(u"Pages")->SelectItem(1);
  EXPECT_TRUE(Of(QAccessible::ObjectReorder).empty());
  bool listCreated = false;
  for (const Event& e : Of(QAccessible::ObjectCreated))
    if (e.role == QAccessible::List) listCreated = true;
  EXPECT_TRUE(listCreated) << "the shown page's list was not announced";
  // The column heads of the shown list are column headers.
  bool header = false;
  for (int i = 0; i < top->childCount(); ++i) {
    QAccessibleInterface* c = top->child(i);
    if (c->role() != QAccessible::List) continue;
    for (int j = 0; j < c->childCount(); ++j)
      if (c->child(j)->role() == QAccessible::ColumnHeader &&
          c->child(j)->text(QAccessible::Name) == QStringLiteral("名称"))
        header = true;
  }
  EXPECT_TRUE(header);
}

}  // namespace
