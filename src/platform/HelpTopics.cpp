#include "platform/HelpTopics.h"

#include <algorithm>

QString HelpTopic::anchor(int topic)
{
    // Unlisted numbers fall back to contents: 7 gives "topic-7", 2 gives "contents".
    if (topic == Contents || std::find(All.begin(), All.end(), topic) == All.end())
        return QStringLiteral("contents");
    return QStringLiteral("topic-%1").arg(topic);
}
