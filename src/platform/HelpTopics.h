#pragma once

#include <QString>
#include <array>

// The help file's topics. F1 and the menus name a topic by its number; the help file has one anchor per topic,
// and both meet through anchor().
namespace HelpTopic {
inline constexpr int Contents = 0;
inline constexpr int FileMenu = 3;
inline constexpr int Listings = 4;
inline constexpr int Exit = 5;
inline constexpr int EditMenu = 6;
inline constexpr int AddRecord = 7;
inline constexpr int EditRecord = 8;
inline constexpr int DeleteRecord = 9;

inline constexpr std::array All = {Contents, FileMenu, Listings, Exit, EditMenu, AddRecord, EditRecord, DeleteRecord};

// The help file's anchor of `topic`; a number without a topic of its own opens the contents.
QString anchor(int topic);
} // namespace HelpTopic
