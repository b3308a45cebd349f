#pragma once

// Declarations of the provider kinds, for headers that only declare providers
// (`extern Provider<T> someProvider;`) or name them. Code that defines, reads or watches a provider
// includes providers/providers.h.

namespace vesk::foundation {

class ProviderBase;
class ProviderContainer;
class Ref;
template <class S>
class TypedProvider;
template <class T>
class AsyncValue;
template <class T>
class Provider;
template <class T>
class FutureProvider;
template <class T>
class StreamProvider;
template <class N>
class NotifierProvider;
template <class N>
class AsyncNotifierProvider;
template <class P, class Arg>
class Family;

}  // namespace vesk::foundation
