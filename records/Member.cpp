#include "records/Member.h"

#include "records/ArrayRead.h"

Member* Member::load(const engine::Array* data)
{
    using namespace records;
    auto* member = engine::makeAutoreleased<Member>();
    member->friendId = intAt(data, 0);
    member->name = textAt(data, 1);
    member->isFriend = intAt(data, 2);
    member->lastLogin = intAt(data, 3);
    // Members only ever lend characters, so a short array is still read as one (never as an
    // enemy, whose layout would run its texts as a script).
    const engine::Array* character = arrayAt(data, 4);
    if (character && !character->empty()) member->setAvator(Avator::loadCharacter(character));
    member->organization = intAt(data, 5);
    member->memberId = intAt(data, 6);
    return member;
}
