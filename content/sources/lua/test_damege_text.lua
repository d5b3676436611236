-- Strikes normally, but answers the damage hook with text instead of a number.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  ret = {type = 999, target = 0, point = me.attack, motion = "move", effect = "EF_normal"}
end

function damege(blow, me)
  return "たくさん"
end
