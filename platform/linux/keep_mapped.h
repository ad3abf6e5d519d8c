// Libraries that stay mapped once unloaded, for the leak check at exit (Linux and the null system).
#pragma once

// Marks every library loaded now as never to be unmapped: a driver unloaded before exit then still names
// what it never freed in a leak report, which the check's suppressions go by.
void KeepLibrariesMapped();
