#pragma once
// Registers the recent applications, documents and folders providers.
void registerRecentProviders();
