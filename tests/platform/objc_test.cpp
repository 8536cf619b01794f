// The toolbar's object model: classes registered by name, messages by selector, the native objects the
// toolbar is made of.

#include <gtest/gtest.h>

#include <QImage>

#include "platform/system/Bundle.h"
#include "platform/toolbar/Objc.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "support/TempTree.h"

namespace {

using platform::objc::AllocateClassPair;
using platform::objc::Arguments;
using platform::objc::ClassAddMethod;
using platform::objc::ClassFromString;
using platform::objc::ClassNamed;
using platform::objc::ClassRef;
using platform::objc::Id;
using platform::objc::RegisterClassPair;
using platform::objc::Sel;
using platform::objc::SelRegisterName;
using platform::objc::Send;
using platform::objc::Value;

// A method body that ignores its receiver and arguments. It is registered with the type string
// "q@:", an integer return with only the receiver and selector.
Value AnswerSeven(const Id&, const Sel&, Arguments) { return 7; }
// Answers its first argument unchanged. It is registered as "@@:@", with one object argument.
Value Echo(const Id&, const Sel&, Arguments args) { return args[0]; }

ClassRef NSObjectClass() { return ClassFromString(QStringLiteral("NSObject")); }

// Creates an object in two steps, alloc on the class and then init on what alloc returns.
Id New(const QString& className) { return Send(Send(ClassNamed(className), "alloc").ToId(), "init").ToId(); }

class ObjcTest : public ::testing::Test {
 protected:
  // Clears the classes each test registers, so a later test can allocate the same names again.
  ~ObjcTest() override { platform::objc::ForgetRegisteredClassesForTesting(); }
};

TEST_F(ObjcTest, ClassesRegisteredByNameAnswerTheirMethods) {
  // Superclass, name and zero extra bytes.
  const ClassRef cls = AllocateClassPair(NSObjectClass(), "My Target Class", 0);
  ASSERT_NE(cls, nullptr);
  // Allocated is not yet known by name, but the name is taken.
  EXPECT_EQ(ClassFromString(QStringLiteral("My Target Class")), nullptr);
  EXPECT_EQ(AllocateClassPair(NSObjectClass(), "My Target Class", 0), nullptr);
  RegisterClassPair(cls);
  EXPECT_EQ(ClassFromString(QStringLiteral("My Target Class")), cls);
  // Once the class is registered, the name stays taken.
  EXPECT_EQ(AllocateClassPair(NSObjectClass(), "My Target Class", 0), nullptr);

  EXPECT_TRUE(ClassAddMethod(cls, SelRegisterName("seven"), &AnswerSeven, "q@:"));
  EXPECT_TRUE(ClassAddMethod(cls, SelRegisterName("echo:"), &Echo, "@@:@"));
  const Id object = New(QStringLiteral("My Target Class"));
  EXPECT_EQ(Send(object, "seven").ToInteger(), 7);
  EXPECT_EQ(Send(object, "echo:", {QStringLiteral("text")}).ToText(), QStringLiteral("text"));
  // The inherited description gives the class name followed by a hex address.
  EXPECT_TRUE(Send(object, "description").ToText().startsWith(QStringLiteral("<My Target Class: 0x")));
  EXPECT_EQ(platform::objc::StringFromClass(platform::objc::AsClass(Send(object, "class").ToId())),
            QStringLiteral("My Target Class"));
  EXPECT_TRUE(Send(object, "respondsToSelector:", {SelRegisterName("echo:")}).ToBool());
  EXPECT_FALSE(Send(object, "respondsToSelector:", {SelRegisterName("other:")}).ToBool());
  // An unknown selector throws rather than answering none.
  EXPECT_THROW(Send(object, "other"), platform::objc::MessageError);
  // "echo:" has one colon, so sending it with no argument throws.
  EXPECT_THROW(Send(object, "echo:"), platform::objc::MessageError);

  // Forgetting drops only registered classes. Native ones such as NSToolbar remain.
  platform::objc::ForgetRegisteredClassesForTesting();
  EXPECT_EQ(ClassFromString(QStringLiteral("My Target Class")), nullptr);
  EXPECT_NE(ClassFromString(QStringLiteral("NSToolbar")), nullptr);
  // Objects made before keep their class.
  EXPECT_EQ(Send(object, "seven").ToInteger(), 7);
}

TEST_F(ObjcTest, AddingAMethodFailsCleanly) {
  const ClassRef cls = AllocateClassPair(NSObjectClass(), "Methods", 0);
  RegisterClassPair(cls);
  struct Case {
    const char* selector;
    const char* types;
  };
  // Each case breaks a rule of the type string. "one:" takes one argument, so "@@:" has too few
  // and "@@:@@" too many. The receiver and selector slots must be '@' and ':'. Codes must be
  // known, and an argument can't be void. An empty selector or null types are refused too.
  for (const Case& bad : {Case{"one:", "@@:"}, Case{"one:", "@@:@@"}, Case{"none", "@:"}, Case{"none", "x@:"},
                          Case{"none", "@@@"}, Case{"one:", "@@:v"}, Case{"", "@@:"}, Case{"none", nullptr}}) {
    EXPECT_FALSE(ClassAddMethod(cls, SelRegisterName(bad.selector), &AnswerSeven, bad.types))
        << bad.selector << " " << (bad.types ? bad.types : "(null)");
  }
  // No class and no implementation are both refused.
  EXPECT_FALSE(ClassAddMethod(nullptr, SelRegisterName("seven"), &AnswerSeven, "q@:"));
  EXPECT_FALSE(ClassAddMethod(cls, SelRegisterName("seven"), nullptr, "q@:"));
  // The digits after each code are frame offsets and are accepted. The three argument codes match
  // the selector's three colons.
  EXPECT_TRUE(ClassAddMethod(cls, SelRegisterName("with:three:args:"), &AnswerSeven, "@24@0:8@16c20q24"));
  EXPECT_TRUE(ClassAddMethod(cls, SelRegisterName("seven"), &AnswerSeven, "q@:"));
  // A selector the class already answers can't be added a second time.
  EXPECT_FALSE(ClassAddMethod(cls, SelRegisterName("seven"), &AnswerSeven, "q@:"));
  // A class needs a superclass and a name, and may not reuse the name of a native class.
  EXPECT_EQ(AllocateClassPair(nullptr, "NoSuper", 0), nullptr);
  EXPECT_EQ(AllocateClassPair(NSObjectClass(), "", 0), nullptr);
  EXPECT_EQ(AllocateClassPair(NSObjectClass(), "NSToolbar", 0), nullptr);
}

TEST_F(ObjcTest, MessagesToNoneDoNothingAndAnswerNone) {
  // A default Id is none. Every message to it answers the zero, false or empty value of the
  // requested kind.
  const Id none;
  EXPECT_TRUE(Send(none, "toolbar").IsNone());
  EXPECT_EQ(Send(none, "count").ToInteger(), 0);
  EXPECT_FALSE(Send(none, "isEnabledForSegment:", {0}).ToBool());
  EXPECT_TRUE(Send(none, "description").ToText().isEmpty());
  EXPECT_TRUE(Send(none, "anything:at:all:", {1, 2}).IsNone());
  // A value read as another kind gives that kind's none.
  const Value text(QStringLiteral("601"));
  // Text is not parsed as a number, so it reads as integer 0 and as a null Id.
  EXPECT_EQ(text.ToInteger(), 0);
  EXPECT_EQ(text.ToId(), nullptr);
  // A Boolean reads as 1 or 0 as an integer, and any nonzero integer reads as true.
  EXPECT_EQ(Value(true).ToInteger(), 1);
  EXPECT_TRUE(Value(qint64{2}).ToBool());
}

TEST_F(ObjcTest, ASubclassOfANativeClassKeepsItsLayout) {
  // The subclass inherits the native array's storage and behavior.
  const ClassRef cls = AllocateClassPair(ClassFromString(QStringLiteral("NSMutableArray")), "MyList", 0);
  RegisterClassPair(cls);
  const Id list = New(QStringLiteral("MyList"));
  Send(list, "addObject:", {QStringLiteral("a")});
  // Adding a null object is ignored, so the count stays at one.
  Send(list, "addObject:", {nullptr});
  EXPECT_EQ(Send(list, "count").ToInteger(), 1);
  EXPECT_EQ(Send(list, "objectAtIndex:", {0}).ToText(), QStringLiteral("a"));
  // Past the end the answer is none instead of an error.
  EXPECT_TRUE(Send(list, "objectAtIndex:", {1}).IsNone());
  EXPECT_TRUE(Send(list, "isKindOfClass:", {ClassNamed(QStringLiteral("NSArray"))}).ToBool());
}

TEST_F(ObjcTest, SegmentedControlKeepsItsSegmentsInItsCell) {
  // Created with a frame, passed as a Rect argument.
  const Id control = Send(Send(ClassNamed(QStringLiteral("NSSegmentedControl")), "alloc").ToId(),
                          "initWithFrame:", {platform::objc::Rect{0, 0, 40, 24}})
                         .ToId();
  int changes = 0;
  // The observer on the cell counts every change so the test can tell whether an ignored call
  // fired it.
  platform::objc::Self<platform::objc::SegmentedControlObject>(control).Cell().changed = [&] { ++changes; };
  Send(control, "setSegmentCount:", {2});
  // The tag and width set through either the cell or the control are read back through the other,
  // so both share one store.
  const Id cell = Send(control, "cell").ToId();
  Send(cell, "setTag:forSegment:", {601, 0});
  Send(control, "setWidth:forSegment:", {36.0, 1});
  EXPECT_EQ(Send(control, "tagForSegment:", {0}).ToInteger(), 601);
  EXPECT_EQ(Send(cell, "widthForSegment:", {1}).ToDouble(), 36.0);
  // Before any selection, the answer is -1.
  EXPECT_EQ(Send(control, "selectedSegment").ToInteger(), -1);
  Send(control, "setSelected:forSegment:", {true, 1});
  // Selecting segment 0 deselects segment 1, so only one segment is selected at a time.
  Send(control, "setSelected:forSegment:", {true, 0});
  EXPECT_EQ(Send(control, "selectedSegment").ToInteger(), 0);
  EXPECT_FALSE(Send(control, "isSelectedForSegment:", {1}).ToBool());
  EXPECT_TRUE(Send(control, "isEnabledForSegment:", {0}).ToBool());
  Send(control, "setEnabled:forSegment:", {false, 0});
  EXPECT_FALSE(Send(cell, "isEnabledForSegment:", {0}).ToBool());
  // Segments that do not exist are ignored.
  const int before = changes;
  // An index past the segment count and a negative index are both dropped without notifying the
  // observer.
  Send(control, "setTag:forSegment:", {9, 5});
  Send(control, "setSelected:forSegment:", {true, -1});
  EXPECT_EQ(changes, before);
  EXPECT_EQ(Send(control, "tagForSegment:", {5}).ToInteger(), 0);
  // The valid changes made earlier did notify it.
  EXPECT_GT(changes, 0);
}

TEST_F(ObjcTest, MenuItemsAndToolbarItems) {
  const Id separator = Send(ClassNamed(QStringLiteral("NSMenuItem")), "separatorItem").ToId();
  EXPECT_TRUE(Send(separator, "isSeparatorItem").ToBool());
  const Id menu = New(QStringLiteral("NSMenu"));
  Send(menu, "addItem:", {separator});
  // An argument that is not a menu item is not added.
  Send(menu, "addItem:", {QStringLiteral("not an item")});
  EXPECT_EQ(Send(menu, "numberOfItems").ToInteger(), 1);

  const Id item = Send(Send(ClassNamed(QStringLiteral("NSToolbarItem")), "alloc").ToId(),
                       "initWithItemIdentifier:", {QStringLiteral("id")})
                      .ToId();
  Send(item, "setLabel:", {QStringLiteral("ラベル")});
  const Id form = Send(item, "menuFormRepresentation").ToId();
  // The menu form is made once and then returned again each time, with the item's label as its
  // title.
  EXPECT_EQ(form, Send(item, "menuFormRepresentation").ToId());
  EXPECT_EQ(Send(form, "title").ToText(), QStringLiteral("ラベル"));
  // The item passes its target and action to its control.
  const Id control = New(QStringLiteral("NSSegmentedControl"));
  // The view is set before the target and action, and those still reach the control afterward.
  Send(item, "setView:", {control});
  Send(item, "setTarget:", {menu});
  Send(item, "setAction:", {SelRegisterName("action:")});
  EXPECT_EQ(Send(control, "target").ToId(), menu);
  EXPECT_EQ(Send(control, "action").ToSel(), SelRegisterName("action:"));
}

// --- Pictures of the bundle ------------------------------------------------------------------------------

class ImageTest : public ObjcTest {
 protected:
  // Lays out a bundle with an executable and a Resources folder, and points the bundle lookup at
  // that executable. secret.png sits outside Resources so that path escapes can be tested.
  // broken.png holds text that is not an image.
  ImageTest() {
    tree_.File(QStringLiteral("A.app/Contents/MacOS/exe"));
    tree_.Folder(QStringLiteral("A.app/Contents/Resources"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    picture.save(tree_.Path(QStringLiteral("A.app/Contents/Resources/trash.png")));
    picture.save(tree_.Path(QStringLiteral("A.app/Contents/Resources/play.circle.png")));
    picture.save(tree_.Path(QStringLiteral("secret.png")));
    tree_.File(QStringLiteral("A.app/Contents/Resources/broken.png"), "not a picture");
    platform::SetExecutableFileForTesting(tree_.Path(QStringLiteral("A.app/Contents/MacOS/exe")));
  }
  // Passing nullopt resets the bundle lookup for later tests.
  ~ImageTest() override { platform::SetExecutableFileForTesting(std::nullopt); }

  static Id Named(const QString& name) {
    return Send(ClassNamed(QStringLiteral("NSImage")), "imageNamed:", {name}).ToId();
  }

  testing_support::TempTree tree_;
};

TEST_F(ImageTest, NamedPicturesComeFromTheBundlesResources) {
  // A bare name gets ".png" added, and matching ignores case.
  for (const char* found : {"trash", "trash.png", "play.circle.png", "TRASH.png"}) {
    const Id image = Named(QString::fromUtf8(found));
    ASSERT_NE(image, nullptr) << found;
    EXPECT_EQ(platform::objc::Self<platform::objc::ImageObject>(image).image.size(), QSize(8, 8));
  }
  // A name with an extension of its own is taken as it stands.
  for (const char* missing : {"play.circle", "broken.png", "none", "", "../../../secret.png", "Resources/trash.png"}) {
    EXPECT_EQ(Named(QString::fromUtf8(missing)), nullptr) << missing;
  }
  // A system symbol is not looked up among the bundle's resources, so "trash" gives none here
  // although the resource exists.
  EXPECT_EQ(Send(ClassNamed(QStringLiteral("NSImage")),
                 "imageWithSystemSymbolName:accessibilityDescription:", {QStringLiteral("trash"), QString()})
                .ToId(),
            nullptr);
  const Id image = Named(QStringLiteral("trash"));
  EXPECT_FALSE(Send(image, "isTemplate").ToBool());
  // The template flag belongs to this image object only.
  Send(image, "setTemplate:", {true});
  EXPECT_TRUE(Send(image, "isTemplate").ToBool());
  EXPECT_FALSE(Send(Named(QStringLiteral("trash")), "isTemplate").ToBool()) << "each request is a new image";
}

}  // namespace
