-- Taunts every turn and never strikes: single-target blows and poison of the party come to it.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  ret = {type = 11, target = me.pos, point = 30, turn = 2, motion = "move", effect = "EF_normal", file = ""}
end
