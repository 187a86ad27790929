// SPDX-License-Identifier: Apache-2.0
// The display-program buttons shared by the image-group tab and the areas tab: a page,
// an area, and the send of the whole program.
#pragma once

class CommandContext;

void AddProgramPage(const CommandContext& context);
void AddProgramArea(const CommandContext& context, int x, int y, int width, int height);
// Empties the program's page, so a program can be built again from its first area.
void ClearProgram(const CommandContext& context);
// netMode 1 UDP, 2 TCP client; an empty card IP is refused before the library is asked.
void SendProgram(const CommandContext& context, int netMode);
