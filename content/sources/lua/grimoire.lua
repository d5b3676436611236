-- A living spell book: it reads a spell at every third turn, heals itself once when it is nearly
-- closed, and takes half damage from "知" magic.
local healed = false

function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  if not healed and me.hp * 10 < me.fullHp * 3 then
    healed = true
    ret = {type = 100, target = me.pos, point = math.floor(me.fullHp / 3)}
  elseif turn % 3 == 0 then
    ret = {type = 1000, target = 31, point = me.attack, motion = "stand", effect = "EF_hit_magic"}
  elseif turn % 3 == 2 then
    ret = {type = 10, target = me.pos, point = 30, turn = 1}
  else
    ret = {type = 999, target = 0, point = me.attack, motion = "throw", effect = "EF_hit_magic"}
  end
end

function damege(blow, me)
  if blow.attribute % 2 == 1 then
    return math.floor(blow.damege / 2)
  end
  return blow.damege
end
