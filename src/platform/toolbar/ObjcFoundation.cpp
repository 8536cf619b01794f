/*
 * Registers the NSArray and NSMutableArray classes, both backed by ArrayObject's vector of Values.
 * MakeArray and ArrayItems let native code build and read these arrays. NSMutableArray has no
 * factory of its own, so its instances are ArrayObjects made as NSArray makes them, and it adds
 * only the messages that change the contents.
 */
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ObjcNative.h"

namespace platform::objc {

namespace {

// A class method whose self is the receiving class, so sending array to NSMutableArray makes a
// mutable instance.
Value ArrayOf(const Id& self, const Sel&, Arguments) { return AsClass(self)->CreateInstance(); }

}  // namespace

void DefineFoundationClasses() {
  DefineNativeClass("NSArray", "NSObject", &Make<ArrayObject>,
                    {
                        {"count", "Q@:",
                         [](const Id& self, const Sel&, Arguments) -> Value {
                           return static_cast<qint64>(Self<ArrayObject>(self).items.size());
                         }},
                        // An index past the end answers none rather than ending the program.
                        {"objectAtIndex:", "@@:Q",
                         [](const Id& self, const Sel&, Arguments args) -> Value {
                           const auto& items = Self<ArrayObject>(self).items;
                           const qint64 index = args[0].ToInteger();
                           if (index < 0 || index >= static_cast<qint64>(items.size())) return {};
                           return items[static_cast<std::size_t>(index)];
                         }},
                    },
                    {{"array", "@#:", &ArrayOf}});
  DefineNativeClass("NSMutableArray", "NSArray", nullptr,
                    {
                        {"addObject:", "v@:@",
                         [](const Id& self, const Sel&, Arguments args) -> Value {
                           // None values are skipped, so an array never holds an empty entry and
                           // adding none leaves count unchanged.
                           if (!args[0].IsNone()) Self<ArrayObject>(self).items.push_back(args[0]);
                           return {};
                         }},
                        {"removeAllObjects", "v@:",
                         [](const Id& self, const Sel&, Arguments) -> Value {
                           Self<ArrayObject>(self).items.clear();
                           return {};
                         }},
                    });
}

Id MakeArray(const std::vector<Value>& items, bool mutableArray) {
  // The array is made through the class's array message so the instance carries the chosen class;
  // mutableArray picks which class.
  Id array =
      Send(ClassNamed(mutableArray ? QStringLiteral("NSMutableArray") : QStringLiteral("NSArray")), "array").ToId();
  Self<ArrayObject>(array).items = items;
  return array;
}

std::vector<Value> ArrayItems(const Id& array) {
  // Anything that is not an ArrayObject, none included, gives an empty vector.
  auto native = As<ArrayObject>(array);
  return native != nullptr ? native->items : std::vector<Value>();
}

}  // namespace platform::objc
