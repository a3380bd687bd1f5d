/*
 * Gives its includers one shared compile-time string with the version text.
 */
#pragma once

inline constexpr char ZovekVersion[] = "v1.00";
