/*
 * Implements the message runtime: Value conversions, selectors, classes with their own method
 * tables, a process-wide registry, and Send, which finds an implementation by walking the
 * superclass chain. The native classes are defined lazily, once, on the first call to Classes(),
 * which Send, RespondsToSelector, the by-name lookups and class creation all go through. Classes
 * made at run time go through AllocateClassPair, then ClassAddMethod, then RegisterClassPair, and
 * only registered classes can be found by name. Send asserts that it runs on the main thread.
 */
#include "platform/toolbar/Objc.h"

#include <QHash>
#include <QSet>
#include <cstring>

#include "platform/system/Scheduler.h"
#include "platform/toolbar/ObjcNative.h"

namespace platform::objc {

// --- Values ----------------------------------------------------------------------------------------------

bool Value::IsNone() const {
  // A held Id that is null counts as none, just like the empty variant.
  if (const Id* object = std::get_if<Id>(&value_)) return *object == nullptr;
  return std::holds_alternative<std::monostate>(value_);
}

Id Value::ToId() const {
  const Id* object = std::get_if<Id>(&value_);
  return object != nullptr ? *object : Id();
}

// A double reads as 0 through ToInteger, so it always gives false here, even 0.5.
bool Value::ToBool() const { return ToInteger() != 0; }

qint64 Value::ToInteger() const {
  if (const qint64* number = std::get_if<qint64>(&value_)) return *number;
  if (const bool* flag = std::get_if<bool>(&value_)) return *flag ? 1 : 0;
  return 0;
}

double Value::ToDouble() const {
  if (const double* number = std::get_if<double>(&value_)) return *number;
  // A whole number or a truth value is widened, so true reads as 1.0.
  return static_cast<double>(ToInteger());
}

QString Value::ToText() const {
  const QString* text = std::get_if<QString>(&value_);
  return text != nullptr ? *text : QString();
}

Rect Value::ToRect() const {
  const Rect* rect = std::get_if<Rect>(&value_);
  return rect != nullptr ? *rect : Rect();
}

Sel Value::ToSel() const {
  const Sel* sel = std::get_if<Sel>(&value_);
  return sel != nullptr ? *sel : Sel();
}

// Selectors are equal whenever their text is equal; nothing is interned.
Sel SelRegisterName(const char* name) { return Sel(QByteArray(name)); }
Sel SelectorFromString(const QString& name) { return Sel(name.toUtf8()); }

// --- Objects and classes ---------------------------------------------------------------------------------

Object::Object(ClassRef isa) : isa_(std::move(isa)) {}
Object::~Object() = default;

QString Object::Description() const {
  const QString name = isa_ != nullptr ? isa_->Name() : QString();
  return QStringLiteral("<%1: 0x%2>").arg(name, QString::number(reinterpret_cast<quintptr>(this), 16));
}

// Both tables are keyed by selector name. klass holds the methods that answer messages sent to the
// class object itself.
struct Class::Methods {
  QHash<QByteArray, IMP> instance;
  QHash<QByteArray, IMP> klass;
};

// A class object has no isa, so Lookup recognises it with dynamic_cast rather than by its isa.
Class::Class(QString name, ClassRef superclass, Factory factory)
    : Object(nullptr),
      name_(std::move(name)),
      superclass_(std::move(superclass)),
      factory_(factory),
      methods_(std::make_unique<Methods>()) {}

Class::~Class() = default;

IMP Class::OwnInstanceMethod(const Sel& sel) const { return methods_->instance.value(sel.Name(), nullptr); }

IMP Class::InstanceMethod(const Sel& sel) const {
  // The walk starts at this class, so a subclass's method hides its superclass's method of the
  // same selector.
  for (const Class* cls = this; cls != nullptr; cls = cls->superclass_.get()) {
    if (IMP imp = cls->OwnInstanceMethod(sel)) return imp;
  }
  return nullptr;
}

IMP Class::ClassMethod(const Sel& sel) const {
  for (const Class* cls = this; cls != nullptr; cls = cls->superclass_.get()) {
    if (IMP imp = cls->methods_->klass.value(sel.Name(), nullptr)) return imp;
  }
  return nullptr;
}

// The factory found may belong to a superclass, but it is passed this class, so the instance's isa
// is the subclass. With no factory anywhere up the chain, a plain Object is made. shared_from_this
// requires that this class be held by a shared_ptr, and every class created in this file is made
// with make_shared.
Id Class::CreateInstance() {
  for (const Class* cls = this; cls != nullptr; cls = cls->superclass_.get()) {
    if (cls->factory_ != nullptr) {
      return cls->factory_(std::static_pointer_cast<Class>(shared_from_this()));
    }
  }
  return std::make_shared<Object>(std::static_pointer_cast<Class>(shared_from_this()));
}

// --- The registry ----------------------------------------------------------------------------------------

namespace {

// registered holds the classes found by name. allocated holds classes from AllocateClassPair that
// are not yet registered. native holds the names that ForgetRegisteredClassesForTesting keeps.
struct Registry {
  QHash<QString, ClassRef> registered;
  QHash<QString, ClassRef> allocated;
  QSet<QString> native;
  MessageTracer tracer;
};

// Gives access without triggering the native definitions, which NativeClasses::Define needs while
// those definitions are still running.
Registry& Storage() {
  static Registry registry;
  return registry;
}

void DefineObjectClass();

Registry& Classes() {
  // Runs once, on the first call. NSObject comes first because Define looks up a superclass only
  // among classes already registered.
  static const bool defined = [] {
    DefineObjectClass();
    DefineFoundationClasses();
    DefineAppKitClasses();
    DefineToolbarClasses();
    return true;
  }();
  (void)defined;
  return Storage();
}

// One type code of an encoding: a letter, or a structure in braces; offsets between codes are skipped.
bool NextTypeCode(const char*& at, char& code) {
  while (*at >= '0' && *at <= '9') ++at;
  if (*at == '\0') return false;
  code = *at;
  // A structure is consumed up to its matching brace. In "{R={P=dd}}" the depth goes 1, 2, 1, 0.
  // The codes inside are not checked.
  if (code == '{') {
    int depth = 0;
    do {
      if (*at == '{') ++depth;
      if (*at == '}') --depth;
      if (*at == '\0') return false;
      ++at;
    } while (depth > 0);
    return true;
  }
  ++at;
  // A code outside this set makes the whole encoding fail.
  return std::strchr("v@#:cBiIsSlLqQfd*", code) != nullptr;
}

// For example, "v@:@" with "setTitle:" gives return v, then @, then :, then one argument, which
// matches the selector's one colon, so it fits. A 'v' is accepted only as the return type.
bool TypesFit(const char* types, const Sel& sel) {
  if (types == nullptr) return false;
  const char* at = types;
  char code = 0;
  if (!NextTypeCode(at, code) || code == ':') return false;
  if (!NextTypeCode(at, code) || code != '@') return false;
  if (!NextTypeCode(at, code) || code != ':') return false;
  int arguments = 0;
  while (NextTypeCode(at, code)) {
    if (code == 'v') return false;
    ++arguments;
  }
  while (*at >= '0' && *at <= '9') ++at;
  return *at == '\0' && arguments == sel.ArgumentCount();
}

IMP Lookup(const Id& receiver, const Sel& sel) {
  if (auto* cls = dynamic_cast<Class*>(receiver.get())) {
    if (IMP imp = cls->ClassMethod(sel)) return imp;
    // A class answers the root class's instance methods too, as the class object of its root.
    const ClassRef root = Storage().registered.value(QStringLiteral("NSObject"));
    return root != nullptr ? root->OwnInstanceMethod(sel) : nullptr;
  }
  // An object without an isa answers no selector.
  return receiver->Isa() != nullptr ? receiver->Isa()->InstanceMethod(sel) : nullptr;
}

QString ClassNameOf(const Id& receiver) {
  if (auto* cls = dynamic_cast<Class*>(receiver.get())) return cls->Name();
  return receiver->Isa() != nullptr ? receiver->Isa()->Name() : QString();
}

}  // namespace

// A friend of Class, so it can fill methods_ and set registered_ directly.
struct NativeClasses {
  static ClassRef Define(const char* name, const char* superclass, Class::Factory factory,
                         std::initializer_list<NativeMethod> instanceMethods,
                         std::initializer_list<NativeMethod> classMethods) {
    Registry& registry = Storage();
    // A superclass name that is not yet registered gives none, and the class becomes a root.
    ClassRef super = superclass != nullptr ? registry.registered.value(QString::fromUtf8(superclass)) : nullptr;
    auto cls = std::make_shared<Class>(QString::fromUtf8(name), super, factory);
    for (const NativeMethod& method : instanceMethods) cls->methods_->instance.insert(method.selector, method.imp);
    for (const NativeMethod& method : classMethods) cls->methods_->klass.insert(method.selector, method.imp);
    // Native classes are registered at once, and their names go into native so the test reset
    // keeps them.
    cls->registered_ = true;
    // insert replaces any class already registered under the same name.
    registry.registered.insert(cls->Name(), cls);
    registry.native.insert(cls->Name());
    return cls;
  }
};

ClassRef DefineNativeClass(const char* name, const char* superclass, Class::Factory factory,
                           std::initializer_list<NativeMethod> instanceMethods,
                           std::initializer_list<NativeMethod> classMethods) {
  return NativeClasses::Define(name, superclass, factory, instanceMethods, classMethods);
}

namespace {

void DefineObjectClass() {
  DefineNativeClass(
      "NSObject", nullptr, nullptr,
      {
          {"init", "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return self; }},
          {"class", "#@:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             // Sent to a class, "class" answers the class itself; sent to an instance, it answers
             // the isa.
             if (dynamic_cast<Class*>(self.get()) != nullptr) return self;
             return Id(self->Isa());
           }},
          {"description", "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return self->Description(); }},
          {"respondsToSelector:", "c@::",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             // args[0] exists because Send has already matched the argument count against the
             // selector's single colon.
             return RespondsToSelector(self, args[0].ToSel());
           }},
          {"isKindOfClass:", "c@:#",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             const ClassRef wanted = AsClass(args[0].ToId());
             for (const Class* cls = self->Isa().get(); cls != nullptr; cls = cls->Superclass().get()) {
               // A wanted value that is none never matches. A class object has no isa, so it
               // answers false.
               if (wanted != nullptr && cls == wanted.get()) return true;
             }
             return false;
           }},
          {"isEqual:", "c@:@",
           [](const Id& self, const Sel&, Arguments args) -> Value { return self == args[0].ToId(); }},
          {"retain", "@@:", [](const Id& self, const Sel&, Arguments) -> Value { return self; }},
          // Ownership is shared: a holder lets go by dropping its reference, so release has nothing to do.
          {"release", "v@:", [](const Id&, const Sel&, Arguments) -> Value { return {}; }},
      },
      {
          {"alloc",
           "@#:", [](const Id& self, const Sel&, Arguments) -> Value { return AsClass(self)->CreateInstance(); }},
          {"new", "@#:",
           [](const Id& self, const Sel&, Arguments) -> Value {
             // init goes through Send, so a subclass's init runs.
             return Send(AsClass(self)->CreateInstance(), "init");
           }},
          {"instancesRespondToSelector:", "c#::",
           [](const Id& self, const Sel&, Arguments args) -> Value {
             return AsClass(self)->InstanceMethod(args[0].ToSel()) != nullptr;
           }},
      });
}

}  // namespace

// --- Messages --------------------------------------------------------------------------------------------

Value Send(const Id& receiver, const Sel& sel, std::initializer_list<Value> args) {
  AssertMainThread("objc::Send");
  // A receiver of none answers none before any other check, so even a wrong argument count raises
  // nothing.
  if (receiver == nullptr) return {};
  Classes();
  // For example, "setEnabled:forSegment:" sent with one argument raises an error here.
  if (static_cast<int>(args.size()) != sel.ArgumentCount()) {
    throw MessageError("-[" + ClassNameOf(receiver).toStdString() + " " + sel.Name().toStdString() +
                       "]: wrong number of arguments");
  }
  IMP imp = Lookup(receiver, sel);
  if (imp == nullptr) {
    throw MessageError("-[" + ClassNameOf(receiver).toStdString() + " " + sel.Name().toStdString() +
                       "]: unrecognized selector");
  }
  // The span points into the initializer_list, which lives until the call returns.
  const Arguments arguments(args.begin(), args.size());
  if (Storage().tracer) {
    // Calls a copy, so a tracer that replaces itself through SetMessageTracerForTesting keeps
    // running to its end.
    const MessageTracer tracer = Storage().tracer;
    tracer(receiver, sel, arguments);
  }
  return imp(receiver, sel, arguments);
}

Value Send(const Id& receiver, const char* selector, std::initializer_list<Value> args) {
  return Send(receiver, SelRegisterName(selector), args);
}

bool RespondsToSelector(const Id& receiver, const Sel& sel) {
  if (receiver == nullptr || sel.IsNone()) return false;
  Classes();
  return Lookup(receiver, sel) != nullptr;
}

// --- Classes by name -------------------------------------------------------------------------------------

ClassRef ClassFromString(const QString& name) { return Classes().registered.value(name); }
Id ClassNamed(const QString& name) { return ClassFromString(name); }
QString StringFromClass(const ClassRef& cls) { return cls != nullptr ? cls->Name() : QString(); }
// An object that is not a class gives none.
ClassRef AsClass(const Id& object) { return std::dynamic_pointer_cast<Class>(object); }

// extraBytes is not used.
ClassRef AllocateClassPair(const ClassRef& superclass, const char* name, std::size_t) {
  if (superclass == nullptr || name == nullptr || *name == '\0') return nullptr;
  Registry& registry = Classes();
  const QString className = QString::fromUtf8(name);
  // A name is taken if it belongs to a registered class or to one allocated and still pending.
  if (registry.registered.contains(className) || registry.allocated.contains(className)) return nullptr;
  auto cls = std::make_shared<Class>(className, superclass, nullptr);
  registry.allocated.insert(className, cls);
  return cls;
}

void RegisterClassPair(const ClassRef& cls) {
  if (cls == nullptr || cls->registered_) return;
  Registry& registry = Classes();
  // Only the very object that was allocated under this name gets registered; any other class with
  // the name is ignored.
  if (registry.allocated.value(cls->Name()) != cls) return;
  registry.allocated.remove(cls->Name());
  cls->registered_ = true;
  registry.registered.insert(cls->Name(), cls);
}

bool ClassAddMethod(const ClassRef& cls, const Sel& sel, IMP imp, const char* types) {
  if (cls == nullptr || sel.IsNone() || imp == nullptr || !TypesFit(types, sel)) return false;
  // Only the class's own table is checked, so a method inherited from a superclass can still be
  // overridden. Only instance methods can be added.
  if (cls->methods_->instance.contains(sel.Name())) return false;
  cls->methods_->instance.insert(sel.Name(), imp);
  return true;
}

void SetMessageTracerForTesting(MessageTracer tracer) { Storage().tracer = std::move(tracer); }

// Classes() runs first so the native classes are defined before the clearing begins.
void ForgetRegisteredClassesForTesting() {
  Registry& registry = Classes();
  registry.allocated.clear();
  for (auto it = registry.registered.begin(); it != registry.registered.end();) {
    // erase returns the iterator that follows the removed entry.
    it = registry.native.contains(it.key()) ? std::next(it) : registry.registered.erase(it);
  }
}

}  // namespace platform::objc
