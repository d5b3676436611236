-- Never returns: the script's time bound has to cut it off.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  ret = {type = 999, point = 10}
  while true do end
end

function damege(blow, me)
  while true do end
end
