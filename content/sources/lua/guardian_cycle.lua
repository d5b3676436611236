-- The dragon of the last wave: one kind of action a turn, in a fixed round, so every action a
-- scripted enemy can take shows up within twelve turns.
local round = {999, 30, 1000, 100, 200, 0, 11, 1, 20, 10, 2, 40}

function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  local kind = round[((turn - 1) % #round) + 1]
  ret = {type = kind, target = 0, point = 0, turn = 2, motion = "move", effect = "EF_normal", file = ""}
  if kind == 999 then
    ret.point = me.attack
  elseif kind == 1000 then
    -- the breath: a special attack on the two front slots
    ret.target = 3
    ret.point = me.attack * 2
    ret.motion = "stand"
    ret.effect = "EF_hit_magic"
  elseif kind == 30 then
    ret.target = 3          -- poison on party slots 0 and 1
    ret.point = 10
  elseif kind == 100 then
    ret.target = me.pos     -- heals itself by a tenth
    ret.point = math.floor(me.fullHp / 10)
  elseif kind == 200 then
    ret.file = "se_roar_1.mp3"
  elseif kind ~= 0 then
    ret.target = me.pos     -- goad, attack up, regeneration, guard, critical up, no reduction
    ret.point = 20
  end
end

-- Hard scales: blows of "技" go through, every other blow loses a quarter; poison only half works.
function damege(blow, me)
  if blow.damegeType == "poison" then
    return math.floor(blow.damege / 2)
  end
  if blow.attribute % 16 >= 8 then
    return blow.damege
  end
  return math.floor(blow.damege * 3 / 4)
end
