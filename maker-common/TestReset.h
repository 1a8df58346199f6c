#pragma once
// Process-wide tables of maker-common, emptied by the test support between
// tests so one test's pending work never reaches the next.

// Drops every pending coalesced call and stops its timer.
void discardPendingCoalescedCalls();
// Empties the change broadcast's receiver list.
void forgetAllNotificationReceivers();
