// SPDX-License-Identifier: Apache-2.0
// A voice module that loads but lacks the entry.
extern "C" __attribute__((visibility("default"))) int PlayPrompt(int prompt) { return prompt; }
