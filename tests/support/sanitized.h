// Whether this build runs under AddressSanitizer or ThreadSanitizer: such builds skip what the
// sanitizers cannot do (address-space limits starve their shadow memory) or what only repeats, many
// times slower, code that one case already exercises.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitized = false;
#endif
