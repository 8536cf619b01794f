#pragma once

#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <variant>

// The toolbar's object model: classes registered by name, methods found by selector, and messages sent by
// selector name. A message to none does nothing and answers none, 0 or false, which callers rely on. Objects
// are shared and live as long as their last holder. Main thread only.
namespace platform::objc {

class Object;
class Class;
using Id = std::shared_ptr<Object>;
using ClassRef = std::shared_ptr<Class>;

// A method name as messages give it: each ":" stands for one argument ("setEnabled:forSegment:" takes two).
class Sel {
 public:
  Sel() = default;
  explicit Sel(QByteArray name) : name_(std::move(name)) {}
  const QByteArray& Name() const { return name_; }
  bool IsNone() const { return name_.isEmpty(); }
  int ArgumentCount() const { return static_cast<int>(name_.count(':')); }
  friend bool operator==(const Sel&, const Sel&) = default;

 private:
  QByteArray name_;
};

Sel SelRegisterName(const char* name);
Sel SelectorFromString(const QString& name);

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// An argument or the answer of a message. Read as another kind than it holds, it gives that kind's none:
// no object, false, 0, "" or no selector. A truth value reads as 0 or 1, a whole number as a truth value.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  template <typename T>
  requires std::derived_from<T, Object> Value(std::shared_ptr<T> object) : value_(Id(std::move(object))) {}
  Value(bool flag) : value_(flag) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T number) : value_(static_cast<qint64>(number)) {}
  Value(double number) : value_(number) {}
  Value(QString text) : value_(std::move(text)) {}
  Value(const char*) = delete;
  Value(Rect rect) : value_(rect) {}
  Value(Sel selector) : value_(std::move(selector)) {}

  bool IsNone() const;
  Id ToId() const;
  bool ToBool() const;
  qint64 ToInteger() const;
  double ToDouble() const;
  QString ToText() const;
  Rect ToRect() const;
  Sel ToSel() const;

 private:
  std::variant<std::monostate, Id, bool, qint64, double, QString, Rect, Sel> value_;
};

using Arguments = std::span<const Value>;
// A method's implementation: the receiver, the selector it was sent and the message's arguments.
using IMP = Value (*)(const Id& self, const Sel& cmd, Arguments args);

// A message that the receiver's class does not answer, or one sent with the wrong number of arguments.
class MessageError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(ClassRef isa);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The object's class; none for a class object.
  const ClassRef& Isa() const { return isa_; }
  // A text that names the object's class, such as "<NSMenuItem: 0x5581c2e0>".
  virtual QString Description() const;

 private:
  ClassRef isa_;
};

// A class is an object too: class methods such as "alloc" are sent to it.
class Class : public Object {
 public:
  using Factory = Id (*)(const ClassRef& cls);

  Class(QString name, ClassRef superclass, Factory factory);
  ~Class() override;

  const QString& Name() const { return name_; }
  const ClassRef& Superclass() const { return superclass_; }
  bool IsRegistered() const { return registered_; }
  // The method for a selector, looked for in this class and then in its superclasses; none when none has it.
  IMP InstanceMethod(const Sel& sel) const;
  IMP ClassMethod(const Sel& sel) const;
  // The method that this class itself defines, not one it inherits.
  IMP OwnInstanceMethod(const Sel& sel) const;
  // A new, not yet initialised instance, made as the nearest class with a native layout makes it.
  Id CreateInstance();
  QString Description() const override { return name_; }

 private:
  friend ClassRef AllocateClassPair(const ClassRef&, const char*, std::size_t);
  friend void RegisterClassPair(const ClassRef&);
  friend bool ClassAddMethod(const ClassRef&, const Sel&, IMP, const char*);
  friend struct NativeClasses;
  struct Methods;

  QString name_;
  ClassRef superclass_;
  Factory factory_;
  bool registered_ = false;
  std::unique_ptr<Methods> methods_;
};

// --- The runtime ----------------------------------------------------------------------------------------

// Sends a message. None answers none; a selector the receiver does not answer raises MessageError.
Value Send(const Id& receiver, const Sel& sel, std::initializer_list<Value> args = {});
Value Send(const Id& receiver, const char* selector, std::initializer_list<Value> args = {});
bool RespondsToSelector(const Id& receiver, const Sel& sel);

// A registered class by name, as a class object or as a class; none when no class has that name.
Id ClassNamed(const QString& name);
ClassRef ClassFromString(const QString& name);
QString StringFromClass(const ClassRef& cls);
// The class object of a message's answer, or none when the object is not a class.
ClassRef AsClass(const Id& object);

// A new class under a name (a UTF-8 C string); none when the superclass is none or the name is taken,
// whether by a registered class or by one allocated and not yet registered.
ClassRef AllocateClassPair(const ClassRef& superclass, const char* name, std::size_t extraBytes);
// Makes an allocated class known by its name. Nothing happens for none or a class already registered.
void RegisterClassPair(const ClassRef& cls);
// Adds an instance method. False when the class is none, already defines the selector, the selector or the
// implementation is none, or the type encoding does not fit the selector (return type, "@:", then one code
// per argument).
bool ClassAddMethod(const ClassRef& cls, const Sel& sel, IMP imp, const char* types);

// Tests: every message sent, as it is sent; none stops the recording.
using MessageTracer = std::function<void(const Id& receiver, const Sel& sel, Arguments args)>;
void SetMessageTracerForTesting(MessageTracer tracer);
// Tests: forgets the classes registered at run time, so the next test starts as a new process would. The
// native classes stay; objects already made keep their classes.
void ForgetRegisteredClassesForTesting();

// The object as the native type behind it, or none when it is not one.
template <typename T>
std::shared_ptr<T> As(const Id& object) {
  return std::dynamic_pointer_cast<T>(object);
}

// The object as the native type behind it. The runtime finds a native method only for instances of its
// class, whose factory made that type, so a mismatch is a fault: MessageError.
template <typename T>
T& Self(const Id& object) {
  auto* native = dynamic_cast<T*>(object.get());
  if (native == nullptr) throw MessageError("message sent to an object of another kind");
  return *native;
}

}  // namespace platform::objc
