#pragma once

// Puts the training and formation pages into the main layer's page registry. The application
// calls it at launch; the main layer itself knows no page of this folder.
void registerPartyPages();
