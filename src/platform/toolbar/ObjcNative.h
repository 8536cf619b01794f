#pragma once

#include <initializer_list>

#include "platform/toolbar/Objc.h"

// What the native classes of the object model are defined with. Only the object model's own files use it.
namespace platform::objc {

struct NativeMethod {
  const char* selector;
  const char* types;
  IMP imp;
};

// Defines and registers a class whose instances the factory makes; a class without a factory makes them as
// its superclass does. Native classes are defined once, before the first class is looked up.
ClassRef DefineNativeClass(const char* name, const char* superclass, Class::Factory factory,
                           std::initializer_list<NativeMethod> instanceMethods,
                           std::initializer_list<NativeMethod> classMethods = {});

// The factory of a native type.
template <typename T>
Id Make(const ClassRef& cls) {
  return std::make_shared<T>(cls);
}

// The definitions of each group of native classes.
void DefineFoundationClasses();
void DefineAppKitClasses();
void DefineToolbarClasses();

}  // namespace platform::objc
